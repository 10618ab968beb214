#!/usr/bin/env bash
# Installs the Debian packages a make target needs, only those that are missing.
#   scripts/install-deps.sh [build] [test] [deb]
# build (the default): what `make run` needs to configure and build the program and its modules;
# test: what the tests and their checks run besides; deb: what `make deb` needs to build the
# package and check it.
set -euo pipefail

build=(
    g++ cmake ninja-build pkg-config ccache make
    qt6-base-dev qt6-svg-dev qcoro-qt6-dev libgl-dev libxcb1-dev
    libsqlite3-dev libssl-dev libxxhash-dev libvips-dev libheif-dev libjpeg-dev libtbb-dev
    nlohmann-json3-dev libfmt-dev libplist-dev
    # A long history is read with simdjson.
    libsimdjson-dev
    # The configuration finds GoogleTest whatever is built, so that one build folder serves
    # `make run` and `make test`; these two are headers and small libraries.
    libgtest-dev libgmock-dev
    # The skins' symbol font is embedded in the program when it is built.
    fonts-material-design-icons-iconfont
    # AppImages are read with libsquashfs.
    libsquashfs-dev
)
test=(
    libbenchmark-dev
    procps tzdata dbus-daemon
    xvfb x11-utils x11-apps desktop-file-utils appstream
    at-spi2-core python3-pyatspi gir1.2-atspi-2.0
    # make test checks the code's layout with clang-format 14; make lint analyses it with clang-tidy.
    clang-format-14 clang-tidy-14
    # make build-clang builds everything with clang++ 14 as well.
    clang-14
    fonts-dejavu-core
    # The tests build their AppImages with mksquashfs and follow the program's file calls on a
    # generated home with strace.
    squashfs-tools strace
    # The duplicate finders are tested over a FUSE mirror of a folder.
    bindfs
    # The package check builds the .deb and reads it as `make deb` does.
    dpkg-dev fakeroot lintian
)
deb=(
    # dpkg-shlibdeps computes the package's Depends from what it links; lintian checks it.
    dpkg-dev fakeroot lintian file
)

[ $# -eq 0 ] && set -- build
packages=()
for group in "$@"; do
    case "$group" in
    build) packages+=("${build[@]}") ;;
    test) packages+=("${test[@]}") ;;
    deb) packages+=("${deb[@]}") ;;
    *)
        echo "install-deps.sh: unknown group '$group' (build, test or deb)" >&2
        exit 2
        ;;
    esac
done

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
