#!/usr/bin/env bash
# Installs, from Debian's packages, what building the programs needs (and, with --tests,
# what the test suites need), skipping what is already there.
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config libpng-dev libsdl2-dev)
if [[ "${1:-}" == "--tests" ]]; then
    packages+=(libgtest-dev libgmock-dev libbenchmark-dev valgrind clang libclang-rt-14-dev xvfb xdotool x11-apps)
fi

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

as_root=()
[[ $(id -u) -eq 0 ]] || as_root=(sudo)
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
