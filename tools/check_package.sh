#!/usr/bin/env bash
# Builds the Debian package in the build folder given (default build-test), unpacks it
# into a scratch folder and runs the programs from there on the bundled examples, as a
# fresh machine would after installing it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-test}

rm -f "$build"/glazemix_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
package=$(ls "$build"/glazemix_*.deb)
echo "Package: $package"
dpkg-deb -f "$package" Depends

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$package" "$root"
bin=$root/usr/bin
docs=$root/usr/share/doc/glazemix
# The README as installed: nothing of the repository's (its scripts, build/), the examples'
# folder named where it is.
if grep -q -e "build/" -e "tools/" -e "<!--" "$docs/README.md" || ! grep -q "/usr/share/doc/glazemix/examples" "$docs/README.md"; then
    echo "check_package: the installed README holds the repository's paths" >&2
    exit 1
fi
for page in glazemix mapview shademaps; do
    [[ -f $root/usr/share/man/man1/$page.1.gz || -f $root/usr/share/man/man1/$page.1 ]] ||
        { echo "check_package: no man page for $page" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$root" "$work"' EXIT
cp "$docs/examples/"* "$work"
cd "$work"
export VGA_VIDEO=headless
status=0
"$bin/glazemix" vga-default.txt GLAZEMIX.MAP </dev/null >/dev/null || status=$?
[[ $status -eq 255 ]] || { echo "check_package: glazemix ended with $status" >&2; exit 1; }
[[ $(head -c 3 GLAZEMIX.MAP) == "256" ]] || { echo "check_package: no blend table written" >&2; exit 1; }
"$bin/shademaps" vga-default.txt made.map
cmp -s made.map PALETTE.MAP || { echo "check_package: shademaps does not make the example PALETTE.MAP" >&2; exit 1; }
status=0
VGA_KEYS=3 VGA_SCREENSHOT=maps.png "$bin/mapview" </dev/null || status=$?
[[ $status -eq 255 && -s maps.png ]] || { echo "check_package: mapview ended with $status" >&2; exit 1; }
echo "The packaged programs run."
