#!/usr/bin/env bash
# The Debian package as a user gets it: made by cpack from this build into a scratch folder,
# unpacked into a scratch root with dpkg -x, and its programs run from there. The installed
# korvex-cli writes through the installed korvex-sim, so a program missing from the package,
# or one that needs the build tree, fails here.
#
# Usage: package-installs.sh CPACK BUILD_DIR VERSION EDITION...
set -euo pipefail

cpack=$1 build=$2 version=$3
shift 3
editions=("$@")
tools=(korvex-cli korvex-mkimage korvex-sim)

work=$(mktemp -d)
simulator=
cleanup() {
  if [[ -n $simulator ]]; then
    kill "$simulator" 2>/dev/null || true
    wait "$simulator" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The package, from the programs this build already has. cpack would first bring the whole
# build up to date (make's preinstall step) while other tests run its programs; naming a
# generator without that step (Ninja) makes it package what is there.
if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" -D CPACK_CMAKE_GENERATOR=Ninja \
    > "$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  fail "cpack could not make the package"
fi
packages=("$work"/out/korvex_"$version"_*.deb)
[[ ${#packages[@]} -eq 1 && -f ${packages[0]} ]] || fail "expected one korvex_${version}_*.deb, got: $(ls "$work/out")"
package=${packages[0]}

# Its dependencies come from the libraries the programs link.
depends=$(dpkg-deb --field "$package" Depends)
for library in libc6 libqt6core6 libqt6serialport6 libqt6widgets6 libelf1; do
  [[ $depends =~ (^|, )$library( |,|$) ]] || fail "Depends lacks $library: $depends"
done

root=$work/root
dpkg -x "$package" "$root"
expected=(usr/share/icons/hicolor/scalable/apps/org.korvex.Korvex.svg
          usr/share/metainfo/org.korvex.Korvex.metainfo.xml
          usr/share/doc/korvex/README.Debian
          usr/share/doc/korvex/copyright
          usr/share/doc/korvex/changelog.gz
          usr/share/man/man5/korvex.5.gz)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("usr/share/icons/hicolor/${size}x${size}/apps/org.korvex.Korvex.png")
done
for edition in "${editions[@]}"; do
  expected+=("usr/bin/$edition" "usr/share/applications/org.korvex.$edition.desktop"
             "usr/share/man/man1/$edition.1.gz")
done
for tool in "${tools[@]}"; do
  expected+=("usr/bin/$tool" "usr/share/man/man1/$tool.1.gz")
done
for file in "${expected[@]}"; do
  [[ -f $root/$file ]] || fail "the package lacks /$file"
done
# The launchers and the metadata as installed, together (validate-tree checks that the metadata
# names launchers that are there).
if command -v desktop-file-validate > /dev/null; then
  desktop-file-validate "$root"/usr/share/applications/*.desktop || fail "a launcher does not validate"
fi
if command -v appstreamcli > /dev/null; then
  appstreamcli validate-tree --no-net "$root" > "$work/appstream.log" ||
    fail "the AppStream metadata does not validate: $(cat "$work/appstream.log")"
fi
# The manual pages as man shows them: each formats without a warning from groff or man, and
# each has the sections a user looks for.
for page in "$root"/usr/share/man/man1/*.gz "$root"/usr/share/man/man5/*.gz; do
  name=$(basename "$page" .gz)
  shown=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$page" 2> "$work/man.err") ||
    fail "man could not show $name: $(cat "$work/man.err")"
  [[ ! -s $work/man.err ]] || fail "man warns about $name: $(cat "$work/man.err")"
  for section in NAME DESCRIPTION "EXIT STATUS" FILES "SEE ALSO"; do
    [[ $name == korvex.5 && $section == "EXIT STATUS" ]] && continue
    grep -q "^$section\$" <<< "$shown" || fail "$name has no $section section"
  done
done
for tool in "${tools[@]}"; do
  shown=$(MANWIDTH=80 LC_ALL=C.UTF-8 man -l "$root/usr/share/man/man1/$tool.1.gz")
  for section in SYNOPSIS OPTIONS ENVIRONMENT EXAMPLES; do
    grep -q "^$section\$" <<< "$shown" || fail "$tool.1 has no $section section"
  done
done

# Debian's conventions: no error and no warning (notes are information only).
if command -v lintian > /dev/null; then
  lintian --fail-on error,warning --tag-display-limit 0 "$package" > "$work/lintian.log" 2>&1 ||
    fail "lintian: $(grep -v '^I: ' "$work/lintian.log")"
fi
bin=$root/usr/bin

said=$("$bin/korvex-cli" --version)
[[ $said == "korvex-cli $version" ]] || fail "korvex-cli --version said: $said"

# A whole write, and a data segment there and back, on a simulated line reached as COM7 through
# a port directory of its own.
export XDG_CONFIG_HOME=$work/config
mkdir "$work/scratch"
cd "$work/scratch"
"$bin/korvex-sim" --com 7 --quiet > simulator.out 2>&1 &
simulator=$!
until grep -q "stop with Ctrl+C" simulator.out; do
  kill -0 "$simulator" 2>/dev/null || fail "korvex-sim ended: $(cat simulator.out)"
  sleep 0.1
done

# Cut from files, not pipes: under pipefail, seq killed by head's early exit would end the test.
seq 1 400 > numbers.txt
head -c 1000 numbers.txt > firmware.bin
# Digits are text, which mkimage takes as a binary only when told.
"$bin/korvex-mkimage" --word2 512 --format bin firmware.bin firmware.xml
"$bin/korvex-cli" --port 7 --module 2 write-app firmware.xml 2> write-app.err ||
  fail "write-app: $(cat write-app.err)"
grep -q "100" write-app.err || fail "write-app did not reach 100 %: $(cat write-app.err)"

seq 1000 2000 > numbers.txt
head -c 512 numbers.txt > segment.bin
"$bin/korvex-cli" --port 7 --module 2 write-data segment.bin 2> write-data.err ||
  fail "write-data: $(cat write-data.err)"
"$bin/korvex-cli" --port 7 --module 2 read-data back.bin 2> read-data.err ||
  fail "read-data: $(cat read-data.err)"
cmp segment.bin back.bin || fail "the data segment read back differs from the one written"

kill "$simulator"
wait "$simulator" || true
simulator=
[[ ! -e $XDG_CONFIG_HOME/korvex/ports/com7 ]] || fail "korvex-sim left its link behind"
echo "PASS: $(basename "$package") installs, and its korvex-cli writes through its korvex-sim"
