#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
set -euo pipefail
# clang and its runtime libraries (libFuzzer, the sanitizers) build the fuzz
# targets; time measures the peak memory of whole runs. The window needs
# FreeGLUT, GLEW, Xlib and SDL2 (its message box, which draws its text in the
# X server's standard fonts) and Mesa to draw; its tests
# run it under Xvfb, type with xdotool, take screenshots with ImageMagick,
# look windows up with x11-utils and read the fonts the glyph table was made
# from. plyswap-convert parses its options with CLI11; the package's manual
# pages come from help2man and are rendered by man (man-db, groff); its
# desktop entry is checked with desktop-file-utils; dpkg-dev gives
# dpkg-shlibdeps, which works out the packages' dependencies, and lintian
# checks the packages as Debian's archive would; script (bsdutils) runs the
# progress tests on a pseudo-terminal. plyswap-convert carries extended
# attributes and ACLs over with libattr; the tests set and read them with
# the attr and acl tools. Its checker writes JSON with nlohmann-json.
packages=(g++ cmake ninja-build libgtest-dev libgmock-dev libbenchmark-dev clang-format
          clang libclang-rt-14-dev time
          freeglut3-dev libglew-dev libx11-dev libsdl2-dev libgl1-mesa-dri
          xvfb xauth xfonts-base xdotool imagemagick x11-utils console-setup-linux
          libcli11-dev help2man man-db groff-base desktop-file-utils dpkg-dev lintian file bsdutils
          libattr1-dev attr acl nlohmann-json3-dev)
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
        missing+=("$package")
done
if ((${#missing[@]})); then
    sudo_cmd=()
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null; then
            # A minimal Debian has no sudo: say what to install, as root.
            echo "install-deps: these packages are missing: ${missing[*]}" >&2
            echo "install-deps: run this as root, or as root: apt-get install ${missing[*]}" >&2
            exit 1
        fi
        sudo_cmd=(sudo)
    fi
    "${sudo_cmd[@]}" apt-get update
    # Through env, as sudo would drop a variable set before it.
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
        "${missing[@]}"
fi
