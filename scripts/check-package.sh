#!/usr/bin/env bash
# Builds the Debian package in a build folder and tries it as a user would,
# without installing it: unpacked into a scratch folder, its plyswap-convert
# answers --version and converts a file; its desktop entry is valid; both
# manual pages render without a warning.
#
#   scripts/check-package.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
    echo "check-package: $*" >&2
    exit 1
}

(cd "$build" && cpack -G DEB >/dev/null)
package=$(ls "$build"/plyswap_*_amd64.deb)
dpkg-deb -x "$package" "$scratch/root"
echo "check-package: $(basename "$package"): $(dpkg-deb -f "$package" Depends)"

convert="$scratch/root/usr/bin/plyswap-convert"
version=$("$convert" --version)
[[ "$version" == "plyswap-convert "* ]] || fail "--version said: $version"
"$build/plyswap_make_mesh" big 100 200 "$scratch/big.ply"
"$build/plyswap_make_mesh" little 100 200 "$scratch/little.ply"
"$convert" "$scratch/big.ply" "$scratch/out.ply" || fail "the conversion failed"
cmp -s "$scratch/out.ply" "$scratch/little.ply" || fail "the conversion gave other bytes"

desktop-file-validate "$scratch/root/usr/share/applications/plyswap.desktop" ||
    fail "the desktop entry is not valid"
for page in "$scratch"/root/usr/share/man/man1/*.1; do
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done
[ -x "$scratch/root/usr/bin/plyswap" ] || fail "no plyswap in the package"
echo "check-package: $version from the unpacked package converts; entry and pages are clean"
