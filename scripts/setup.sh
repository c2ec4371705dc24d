#!/bin/sh
# Installs what a fresh Debian machine lacks to build and test the tools.
# Quick and quiet when everything is already there.
set -eu
# clang and its runtime libraries (libFuzzer, sanitizers) build the fuzz targets;
# libsoxr resamples for cueplay; expat parses its pictures in the tests.
# Further package names given as arguments are installed too (the benchmarks' peers).
packages="cmake g++ make ninja-build flex bison libgtest-dev libgmock-dev clang libclang-rt-dev pkg-config libsoxr-dev libexpat1-dev $*"
# lintian checks the Debian package that the package test builds.
packages="$packages lintian"
missing=""
# scdoc and man-db (with groff-base) make and check the manual pages; dpkg-dev
# and file let CPack build the Debian package with computed dependencies.
packages="$packages scdoc man-db groff-base dpkg-dev file"
# python3 makes the examples' WAV and MIDI files, which a test remakes, and
# reads cuedump's JSON listings with a real JSON parser; srecord's srec_cat
# reads HEX files for the check of cuedump's memory bytes.
packages="$packages python3 srecord"
# libsndfile reads every sound file format for cuevoice.
packages="$packages libsndfile1-dev"
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
as_root=""
[ "$(id -u)" -eq 0 ] || as_root="sudo"
$as_root apt-get update -qq
DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y -qq $missing >/dev/null
