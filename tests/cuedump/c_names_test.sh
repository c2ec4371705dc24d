#!/bin/sh
# cuedump -c on a script whose call texts collide under any naive naming:
# the same call twice, calls that look like suffixed names, calls that differ
# only in case or punctuation. The header must compile cleanly as C89, C and
# C++, every constant must name the phrase it should, and adding phrases
# after the others must leave every earlier line of the header as it was.
#   c_names_test.sh BIN_DIR
set -eu
bin="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

sequences='sequence beep(t)
    playtone(t);
    stop;
end
sequence beep_1802(n)
    stop;
end
sequence BEEP(t)
    stop;
end
sequence tone(a, b)
    stop;
end
sequence tone_1(a)
    stop;
end
sequence count
    stop;
end
sequence PHRASE_0
    stop;
end
sequence say(s)
    stop;
end'
calls='    beep(1802);
    beep(1802);
    beep_1802(2);
    tone(1, 2);
    tone_1(2);
    BEEP(1802);
    count;
    PHRASE_0;
    say("a b");
    say("a_b");
    say("a-b");
    say("*/");'
printf '%s\nplaylist\n    addrwidth = 16;\n    memsize = 65536;\n%s\nend\n' "$sequences" "$calls" > t.svs
printf '%s\nplaylist\n    addrwidth = 16;\n    memsize = 65536;\n%s\n    beep(1802);\n    say("x");\nend\n' \
    "$sequences" "$calls" > more.svs
mkdir more
"$bin/cuegen" t.svs t.svi > /dev/null
"$bin/cuegen" more.svs more/t.svi > /dev/null
"$bin/cuedump" -c t.svi t.h
"$bin/cuedump" -c more/t.svi more/t.h

cat > check.c <<'C'
#include <stdio.h>
#include "t.h"

static int failures = 0;

static void check(const char* name, long value, long expected) {
    if (value != expected) {
        printf("%s is %ld, not %ld\n", name, value, expected);
        failures = 1;
    }
}

#define INDEX(name, expected) check(#name, (long)(name), (long)(expected))

int main(void) {
    INDEX(T_PHRASE_COUNT, 12);
    INDEX(T_CALL_beep_L1802_R, 0);
    INDEX(T_PHRASE_1, 1);
    INDEX(T_CALL_beep_1802_L2_R, 2);
    INDEX(T_CALL_tone_L1_C2_R, 3);
    INDEX(T_CALL_tone_1_L2_R, 4);
    INDEX(T_CALL_BEEP_L1802_R, 5);
    INDEX(T_CALL_count, 6);
    INDEX(T_CALL_PHRASE_0, 7);
    INDEX(T_PHRASE_7, 7);
    INDEX(T_CALL_say_L_Qa_Sb_Q_R, 8);
    INDEX(T_CALL_say_L_Qa_b_Q_R, 9);
    INDEX(T_CALL_say_L_Qa_Mb_Q_R, 10);
    INDEX(T_CALL_say_L_Q_X2A_X2F_Q_R, 11);
    INDEX(T_PHRASE_11, 11);
    INDEX(T_CALL_beep_L1802_R_ADDRESS, T_PHRASE_0_ADDRESS);
    INDEX(T_CALL_beep_1802_L2_R_ADDRESS, T_PHRASE_2_ADDRESS);
    INDEX(T_CALL_PHRASE_0_ADDRESS, T_PHRASE_7_ADDRESS);
    INDEX(T_PHRASE_1_ADDRESS - T_PHRASE_0_ADDRESS, 3);
    return failures;
}
C
gcc -std=c89 -pedantic -Wall -Wextra -Werror -o check89 check.c
./check89
gcc -Wall -Wextra -Werror -o checkc check.c
g++ -Wall -Wextra -Werror -x c++ -o checkcxx check.c
./checkcxx

# Adding phrases renames none: every enumerator of the smaller image's
# header stands in the larger one's with the same value.
enumerators() { sed -n 's/^    \([A-Za-z0-9_]* = [0-9]*\).*/\1/p' "$1"; }
enumerators t.h > names
enumerators more/t.h > more_names
[ "$(wc -l < names)" -eq 23 ] || { echo "unexpected enumerators:"; cat names; exit 1; }
while IFS= read -r line; do
    grep -qxF -e "$line" more_names || { echo "changed by adding phrases: $line"; exit 1; }
done < names
echo "c names: ok"
