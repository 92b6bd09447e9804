# shellcheck shell=bash disable=SC2154  # set by tests/windows_test.sh
# Sourced by tests/windows_test.sh, after the one before it: k10 void's
# private voids file, its identity beside Linux's, and a report that honours
# it.

echo "== k10 void: a private voids file, the same identity as on Linux, a report that honours it"
mkdir "$work/void" "$work/void-native"
k10 "$work/void" "Ann Lee 13/12/2026 3 1 2 4 1 2 1 2 3 1"
k10 "$work/void" "Ann Lee 12/12/2026 3 3 3 3 3 3 3 3 3 3"
cp "$work/void/k10.txt" "$work/void/before.txt"
cp "$work/void/k10.txt" "$work/void-native/k10.txt"
k10 "$work/void" "" void --client ann LEE --date 13/12/2026 --reason "wrong client"
expect_status "$work/void" 0 "k10 void"
cmp -s "$work/void/before.txt" "$work/void/k10.txt" || fail "k10 void changed k10.txt"
grep -q $'^void\t[-0-9T:+]*\t[^\t]*\tAnn\tLee\t13/12/2026\t20\t[0-9a-f]\\{32\\}\twrong client\r$' \
  "$work/void/k10-voids.txt" || fail "k10 void wrote: $(od -c "$work/void/k10-voids.txt" | head -5)"
(cd "$work/void-native" && "$native" void --client Ann Lee --date 13/12/2026 --reason x >/dev/null) ||
  fail "the Linux k10 void failed on the Windows records"
[ "$(cut -f8 "$work/void/k10-voids.txt")" = "$(cut -f8 "$work/void-native/k10-voids.txt")" ] ||
  fail "the identity differs from Linux's"
acl=$(cd "$work/void" && "$wine" "$probe" acl k10-voids.txt | tr -d '\r')
case "$acl" in
  *WD*|*BU*|*AU*) fail "others may open the voids file: $acl" ;;
esac
k10 "$work/void" "" report --csv
[ "$(grep -c ',Ann,Lee,' "$work/void/stdout")" = 1 ] || fail "the voided record was reported"
k10 "$work/void" "" void --withdraw --client Ann Lee --date 2026-12-13 --reason "it was Ann"
expect_status "$work/void" 0 "k10 void --withdraw"
k10 "$work/void" "" report --csv
[ "$(grep -c ',Ann,Lee,' "$work/void/stdout")" = 2 ] || fail "the withdrawn void still held"

echo "== k10 void: Enter at the console and piped CR LF are one line end each"
mkdir "$work/void-console"
k10 "$work/void-console" "Ann Lee 13/12/2026 3 1 2 4 1 2 1 2 3 1"
console_run "$work/void-console" "$exe" void
console_wait "$work/void-console" "FIRST NAME" && console_type "Ann"
console_wait "$work/void-console" "LAST NAME" && console_type "Lee"
console_wait "$work/void-console" "Type its number" && console_type "1"
console_wait "$work/void-console" "Why?" && console_type "wrong client"
console_wait "$work/void-console" "yes or no" && console_type " yes "
console_wait "$work/void-console" ended
end_terminal
! grep -q "Please type" "$work/void-console/console.out" ||
  fail "the console dialogue refused a reply: $(cat "$work/void-console/console.out")"
grep -q $'\twrong client\r$' "$work/void-console/k10-voids.txt" ||
  fail "the console dialogue saved no mark: $(cat "$work/void-console/console.out")"
k10 "$work/void-console" $'Ann\r\nLee\r\n1\r\nit was Ann\r\n yes \r\n' void --withdraw
expect_status "$work/void-console" 0 "k10 void --withdraw on piped CR LF"
! grep -q "Please type" "$work/void-console/stdout" ||
  fail "the piped dialogue refused a reply: $(cat "$work/void-console/stdout")"

echo "== k10 void: *.txt over a desk's folder with a voids file reads it as voids"
k10 "$work/void-console" "" void --client Ann Lee --date 13/12/2026 --reason "wrong client"
expect_status "$work/void-console" 0 "k10 void before *.txt"
k10 "$work/void-console" "" report --csv --pseudonyms clinic.key '*.txt'
expect_status "$work/void-console" 0 "*.txt over a folder with a voids file"
grep -q "voids file 1 of 1: its lines are voids, not records" "$work/void-console/stderr" ||
  fail "*.txt: the voids file was not told: $(cat "$work/void-console/stderr")"
! grep -q "damaged" "$work/void-console/stderr" || fail "*.txt: the voids file was read as records"
# The one assessment is voided: the header alone.
[ "$(grep -c . "$work/void-console/stdout")" = 1 ] ||
  fail "*.txt: the voided record counted: $(cat "$work/void-console/stdout")"

echo "== k10 void: never into k10.txt by a link; a cut last line ended before the mark"
mkdir "$work/void-link"
k10 "$work/void-link" "Ann Lee 13/12/2026 3 1 2 4 1 2 1 2 3 1"
cp "$work/void-link/k10.txt" "$work/void-link/before.txt"
ln "$work/void-link/k10.txt" "$work/void-link/k10-voids.txt"
k10 "$work/void-link" "" void --client Ann Lee --date 13/12/2026 --reason "wrong client"
expect_status "$work/void-link" 1 "k10 void into a hard link to k10.txt"
grep -q "it is k10.txt itself, through a link" "$work/void-link/stderr" ||
  fail "a hard link to k10.txt: $(cat "$work/void-link/stderr")"
cmp -s "$work/void-link/before.txt" "$work/void-link/k10.txt" || fail "k10 void changed k10.txt"
rm "$work/void-link/k10-voids.txt"
printf 'void\t2026-12-1' >"$work/void-link/k10-voids.txt"
k10 "$work/void-link" "" void --client Ann Lee --date 13/12/2026 --reason "wrong client"
expect_status "$work/void-link" 0 "k10 void after a cut line"
[ "$(head -c 16 "$work/void-link/k10-voids.txt" | od -An -c | tr -d ' ')" = 'void\t2026-12-1\r\n' ] ||
  fail "the cut line was not ended: $(od -c "$work/void-link/k10-voids.txt" | head -3)"
k10 "$work/void-link" "" report --csv
expect_status "$work/void-link" 1 "a report after a cut line"
grep -q "k10-voids.txt: line 1 is damaged" "$work/void-link/stderr" ||
  fail "the cut line was not named: $(cat "$work/void-link/stderr")"
[ "$(grep -c . "$work/void-link/stdout")" = 1 ] ||
  fail "the void after a cut line did not hold: $(cat "$work/void-link/stdout")"
