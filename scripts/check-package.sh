#!/usr/bin/env bash
# Builds the Debian packages of a build folder and tries them as a user
# would, without installing them: lintian finds no error and no warning in
# either; each is unpacked into a scratch root of its own, where
# plyswap-convert answers --version and converts a file, its bash
# completion is in place and completes, plyswap run without a display ends
# with status 1 saying so, and plyswap-headless, which it points to,
# converts a file from a script; the desktop entry is valid; the manual
# pages render without a warning and carry one date. Prints each package's
# Depends and Recommends, and fails when plyswap-convert's would pull in a
# display stack (X11, GL, GLU, GLEW, GLUT or SDL).
#
# A build without the window (PLYSWAP_WINDOW=OFF) makes and checks
# plyswap-convert alone.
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

with_window=$(sed -n 's/^PLYSWAP_WINDOW:BOOL=//p' "$build/CMakeCache.txt")
packages=(plyswap-convert)
[ "$with_window" = ON ] && packages+=(plyswap)

rm -f "$build"/plyswap_*_amd64.deb "$build"/plyswap-convert_*_amd64.deb
(cd "$build" && cpack -G DEB >/dev/null)
declare -A deb
for package in "${packages[@]}"; do
    deb[$package]=$(ls "$build/${package}"_*_amd64.deb) || fail "cpack made no $package package"
    echo "check-package: $(basename "${deb[$package]}")"
    echo "    Depends: $(dpkg-deb -f "${deb[$package]}" Depends)"
    echo "    Recommends: $(dpkg-deb -f "${deb[$package]}" Recommends)"
    dpkg-deb -x "${deb[$package]}" "$scratch/$package"
done

# Debian's archive checks: any error or warning fails; information and
# pedantic notes are shown.
lintian --fail-on error,warning --display-info --pedantic "${deb[@]}" \
    2> >(grep -v 'running with root privileges' >&2) || fail "lintian found errors or warnings"

display_stack='(^|[ ,|])(lib(x11|xcb|xext|xi|xrandr|xxf86vm|gl|glu|glx|egl|opengl|glew|glut|sdl)[0-9-]|freeglut)'
if dpkg-deb -f "${deb[plyswap-convert]}" Depends | grep -Eiq "$display_stack"; then
    fail "plyswap-convert depends on a display library: $(dpkg-deb -f "${deb[plyswap-convert]}" Depends)"
fi

convert="$scratch/plyswap-convert/usr/bin/plyswap-convert"
version=$("$convert" --version)
[[ "$version" == "plyswap-convert "* ]] || fail "--version said: $version"
"$build/plyswap_make_mesh" big 100 200 "$scratch/big.ply"
"$build/plyswap_make_mesh" little 100 200 "$scratch/little.ply"
"$convert" "$scratch/big.ply" "$scratch/out.ply" || fail "the conversion failed"
cmp -s "$scratch/out.ply" "$scratch/little.ply" || fail "the conversion gave other bytes"
# The bash completion, where bash-completion loads it from for the command,
# registered for it and completing the encodings after --to.
completion="$scratch/plyswap-convert/usr/share/bash-completion/completions/plyswap-convert"
[ -f "$completion" ] || fail "plyswap-convert has no bash completion"
offered=$(bash --norc --noprofile -c 'source "$0" && registered=$(complete -p plyswap-convert) &&
    function=${registered##*-F } && COMP_WORDS=(plyswap-convert --to "") && COMP_CWORD=2 &&
    ${function%% *} plyswap-convert "" --to && echo "${COMPREPLY[*]}"' "$completion") ||
    fail "the bash completion did not run"
[ "$offered" = "ascii big little" ] || fail "the bash completion offers after --to: $offered"

if [ "$with_window" = ON ]; then
    status=0
    said=$(env -u DISPLAY "$scratch/plyswap/usr/bin/plyswap" 2>&1 >/dev/null </dev/null) || status=$?
    [ "$status" -eq 1 ] || fail "plyswap without a display ended with status $status"
    [[ "$said" == "plyswap: no X display"* ]] || fail "plyswap without a display said: $said"
    desktop-file-validate "$scratch/plyswap/usr/share/applications/plyswap.desktop" ||
        fail "the desktop entry is not valid"
    # What the message points to is in the package, and converts a file.
    headless="$scratch/plyswap/usr/bin/plyswap-headless"
    [[ "$said" == *"plyswap-headless"* && -x "$headless" ]] ||
        fail "plyswap points to plyswap-headless, which its package does not hold"
    printf 'text %s\nkey enter\ntext %s\nkey enter\nwait Press any key\nkey space\n' \
        "$scratch/big.ply" "$scratch/headless.ply" | "$headless" >/dev/null ||
        fail "plyswap-headless did not end well"
    cmp -s "$scratch/headless.ply" "$scratch/little.ply" || fail "plyswap-headless gave other bytes"
    [ -f "$scratch/plyswap/usr/share/man/man1/plyswap-headless.1.gz" ] ||
        fail "plyswap-headless has no manual page"
fi

for package in "${packages[@]}"; do
    [ -f "$scratch/$package/usr/share/man/man1/$package.1.gz" ] || fail "$package has no manual page"
done
dates=()
for page in "$scratch"/*/usr/share/man/man1/*.1.gz; do
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
    # .TH NAME SECTION "DATE" ...; help2man quotes the section too.
    dates+=("$(zcat "$page" | sed -n 's/^\.TH [^ ]* "\{0,1\}1"\{0,1\} "\([^"]*\)".*/\1/p')")
done
# One date on every page: the release's.
[ "$(printf '%s\n' "${dates[@]}" | sort -u | wc -l)" -eq 1 ] ||
    fail "the manual pages carry different dates: ${dates[*]}"
if [ "$with_window" = ON ]; then
    echo "check-package: both packages lintian-clean; $version converts unpacked" \
        "and its bash completion completes;" \
        "plyswap without a display says so, and plyswap-headless converts from a script;" \
        "desktop entry and manual pages clean, with one date"
else
    echo "check-package: plyswap-convert lintian-clean (a build without the window);" \
        "$version converts unpacked and its bash completion completes; its manual page is clean"
fi
