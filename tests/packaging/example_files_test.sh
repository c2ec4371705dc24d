#!/bin/sh
# The examples' generated files: each committed file equals what its script
# makes now, and every note name of notes.inc holds the tone of that note
# (cuedump names the note of each tone it lists).
#   example_files_test.sh SOURCE_DIR CUEGEN CUEDUMP
set -eu
source_dir="$1" cuegen="$2" cuedump="$3"
examples="$source_dir/examples"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

sh "$source_dir/scripts/make_notes.sh" > "$work/notes.inc"
python3 "$source_dir/scripts/make_example_sounds.py" "$work"
for file in notes.inc prompt.wav tune.mid; do
    cmp "$work/$file" "$examples/$file" ||
        fail "examples/$file differs from what its script makes now; run the script again and commit the file"
done

# One phrase plays every note by name; the notes of octave 8, above the
# highest tone, are played halved and must sound as octave 7.
awk '
    BEGIN { print "#include \"notes.inc\""; print "sequence every_note"; print "    setduration(10);" }
    /^#define [A-G]#?[0-8] / {
        name = $2
        if (name ~ /8$/) { sub(/8$/, "7", name); print "    playtone(" $2 " / 2);    // " name }
        else print "    playtone(" $2 ");    // " name
    }
    END { print "    stop;"; print "end"; print "playlist"; print "    addrwidth = 16;"; print "    memsize = 65536;"
          print "    every_note;"; print "end" }
' "$examples/notes.inc" > "$work/every_note.svs"
grep '// ' "$work/every_note.svs" | sed 's|.*// ||' > "$work/expected"
[ "$(wc -l < "$work/expected")" -eq 108 ] || fail "notes.inc does not define the 108 notes C0 to B8"
(cd "$examples" && "$cuegen" -i"$examples" "$work/every_note.svs" "$work/every_note.svi") > "$work/log" ||
    { cat "$work/log" >&2; fail "the script that plays every note of notes.inc does not compile"; }
"$cuedump" "$work/every_note.svi" | sed -n 's|.*playtone([0-9]*); *// [0-9.]* Hz, \([A-G]#\{0,1\}[0-9]\) [-+][0-9]* cents$|\1|p' \
    > "$work/named"
cmp "$work/expected" "$work/named" || {
    diff "$work/expected" "$work/named" >&2 || true
    fail "a note of notes.inc does not sound as its name says (expected, then as listed)"
}
echo "notes.inc, prompt.wav and tune.mid are their scripts' output; the 108 notes sound as named"
