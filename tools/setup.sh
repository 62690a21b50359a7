#!/usr/bin/env bash
# Installs, from Debian's packages, what building the programs needs (with --web, what
# building the web page needs; with --tests, what the test suites need), skipping what is
# already there.
set -euo pipefail

as_root=()
[[ $(id -u) -eq 0 ]] || as_root=(sudo)
updated=false

# Installs those of the packages named that are not installed yet.
install_missing() {
    local missing=() package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
    done
    [[ ${#missing[@]} -eq 0 ]] && return 0
    echo "Installing: ${missing[*]}"
    if ! $updated; then
        "${as_root[@]}" apt-get update -qq
        updated=true
    fi
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

packages=(cmake ninja-build g++ pkg-config libpng-dev libsdl2-dev file)
# The web page (tools/web.sh): emscripten, and dpkg-source to unpack the libraries'
# source packages.
web_packages=(emscripten dpkg-dev)
if [[ "${1:-}" == "--web" ]]; then
    packages+=("${web_packages[@]}")
fi
if [[ "${1:-}" == "--tests" ]]; then
    packages+=(libgtest-dev libgmock-dev libbenchmark-dev valgrind clang xvfb xdotool x11-apps acl)
    # The page's test in a real browser.
    packages+=("${web_packages[@]}" chromium chromium-driver python3-selenium)
fi
install_missing "${packages[@]}"

# The sanitizer and fuzzer runtime of whichever clang Debian has.
if [[ "${1:-}" == "--tests" ]]; then
    clang_major=$(clang -dumpversion | cut -d. -f1)
    install_missing "libclang-rt-${clang_major}-dev"
fi
