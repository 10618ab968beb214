#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages a make target needs, only those that are missing.
#   scripts/install-deps.sh [build] [test] [deb]
# build (the default): what `make run` needs to configure and build the program and its modules;
# test: what the tests and their checks run besides; deb: what `make deb` needs to build the
# package and check it.
# With test, the build's own packages and the C library's and compiler's headers are also brought
# up to the current point release (Debian's security and point updates change headers too), so
# that the tests compile against what an up-to-date user's machine has; when they are current
# this costs one look at the package lists, refreshed at most once a day.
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
    # make test-clang builds and tests everything with clang++ 14 as well.
    clang-14
    fonts-dejavu-core
    # The tests build their AppImages with mksquashfs and follow the program's file calls on a
    # generated home with strace.
    squashfs-tools strace
    # The duplicate finders are tested over a FUSE mirror of a folder, and the cleaner and
    # finders over a btrfs file system of the test's own (reflinked copies, subvolumes).
    bindfs btrfs-progs
    # The package check builds the .deb and reads it as `make deb` does.
    dpkg-dev fakeroot lintian
)
# What the compiler itself brings in: the C library's and the kernel's headers and the C++
# standard library's.
toolchain=(libc6-dev linux-libc-dev libstdc++-12-dev)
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

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
# apt's own mark of its last successful update (written by the apt package's update hook where
# it is set up, and here after each update of ours).
stamp=/var/lib/apt/periodic/update-success-stamp
updated=
update_lists() {
    [ -n "$updated" ] && return
    "${sudo[@]}" apt-get update -qq || return 1
    "${sudo[@]}" mkdir -p "${stamp%/*}"
    "${sudo[@]}" touch "$stamp"
    updated=1
}

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing missing packages: ${missing[*]}"
    update_lists
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Prints "name installed candidate" for each installed package with a newer candidate.
outdated() {
    local name installed candidate
    LC_ALL=C apt-cache policy "$@" | awk '
        /^[^ ]/ { name = $1; sub(/:$/, "", name) }
        $1 == "Installed:" { installed = $2 }
        $1 == "Candidate:" && installed != "(none)" && $2 != "(none)" { print name, installed, $2 }' |
        while read -r name installed candidate; do
            if dpkg --compare-versions "$installed" lt "$candidate"; then
                echo "$name $installed $candidate"
            fi
        done
}

case " $* " in
*" test "*)
    if [ -z "$(find "$stamp" -mmin -1440 2>/dev/null)" ]; then
        update_lists || echo "install-deps.sh: the package lists could not be updated;" \
            "the build's packages are checked against the lists as they are" >&2
    fi
    mapfile -t behind < <(outdated "${build[@]}" "${toolchain[@]}")
    if [ ${#behind[@]} -gt 0 ]; then
        echo "Bringing the build's packages to the current point release:"
        printf '  %s\n' "${behind[@]}"
        "${sudo[@]}" apt-get install -y -qq --only-upgrade --no-install-recommends \
            "${behind[@]%% *}"
    fi
    ;;
esac
