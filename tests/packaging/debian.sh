#!/usr/bin/env bash
# The Debian packages (CPack) installed with dpkg -i on a bare Debian 12
# (debootstrap minbase) and used there: tplex check, man tplex, the bash
# completion, a parser built with pkg-config and with find_package, linked
# both ways; then removed. As root; the chroot and its mount go however it ends.
#
#   debian.sh SOURCE_DIR [MIRROR]
set -euo pipefail
src=$(cd "$1" && pwd) mirror=${2:-http://deb.debian.org/debian}
tmp=$(mktemp -d)
root=$tmp/root
cleanup() {
    mountpoint -q "$root/proc" && umount -l "$root/proc"
    rm -rf --one-file-system "$tmp"
}
trap cleanup EXIT
step() { echo "== debian: $*"; }

step "building the packages"
cmake -S "$src" -B "$tmp/build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DTPLEX_BUILD_TESTS=OFF >/dev/null
cmake --build "$tmp/build" -j "$(nproc)" >/dev/null
(cd "$tmp/build" && cpack -G DEB >/dev/null)
step "debootstrap --variant=minbase bookworm"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$tmp/debootstrap.log" 2>&1 ||
    { tail -20 "$tmp/debootstrap.log"; exit 1; }
mount -t proc proc "$root/proc"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mkdir "$root/t"
cp "$tmp"/build/*.deb "$root/t/"
cp -r "$src/examples" "$src/tests/packaging/consumer" "$src/tests/packaging/pass.tpl" "$root/t/"

step "dpkg -i, then what a user does"
chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive \
    /bin/bash -euo pipefail -c '
trap "echo \"FAILED in the chroot: \$BASH_COMMAND\"" ERR
cd /t
dpkg -i libtplex1_*.deb libtplex-dev_*.deb tplex_*.deb   # every dependency is in minbase
tplex --version
(cd examples && tplex check -I include signalling.tpl) | tee check.out
grep -qx "signalling.tpl: 0 failures" check.out
apt-get update -qq
apt-get install -y -qq -o Dpkg::Use-Pty=0 --no-install-recommends man-db gcc libc6-dev pkg-config cmake make bash-completion >/dev/null
MANPAGER=cat man tplex >man.out && grep -q "^EXIT STATUS" man.out
bash -c "source /usr/share/bash-completion/bash_completion; _completion_loader tplex
    COMP_WORDS=(tplex ch); COMP_CWORD=1; _tplex; [ \"\${COMPREPLY[*]}\" = check ]"
counts() { "$@" pass.tpl >run.out && grep -q "tokens$" run.out; }
cc -o shared consumer/main.c $(pkg-config --cflags --libs tplex)
counts ./shared
ldd shared >ldd.out && grep -Eq "libtplex.so.1 => /(usr/)?lib/.*/libtplex.so.1" ldd.out
cc -DTPLEX_STATIC -o static consumer/main.c $(pkg-config --cflags tplex) \
    -Wl,-Bstatic $(pkg-config --static --libs tplex) -Wl,-Bdynamic
counts ./static
cmake -S consumer -B cmake-build >/dev/null && cmake --build cmake-build >/dev/null
counts cmake-build/consumer
counts cmake-build/consumer_static
dpkg -r tplex libtplex-dev libtplex1
[ ! -e /usr/bin/tplex ] && ! ls /usr/lib/*/libtplex* 2>/dev/null
'
step "installed and used on a bare Debian 12, and removed"
