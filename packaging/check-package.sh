#!/usr/bin/env bash
# Checks the Debian package `make package` built: its files, its control
# fields, the desktop entry and metainfo, and that the programs as unpacked
# find their data and keep their settings per user.
#
#   packaging/check-package.sh BUILD_DIR
set -euo pipefail

die() {
  echo "check-package: $*" >&2
  exit 1
}

[ $# -eq 1 ] || die "usage: check-package.sh BUILD_DIR"
build=$(cd "$1" && pwd)
debs=("$build"/vornel_*_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || die "no single vornel_<version>_<arch>.deb in $build: run make package"
deb=${debs[0]}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# ---- the files
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' > "$work/files"
missing=0
for f in /usr/bin/vornel /usr/bin/vornel-render /usr/lib/vornel/vornel-render-pdf \
  /usr/share/vornel/coast.pnt /usr/share/vornel/island.pnt /usr/share/vornel/country.pnt \
  /usr/share/vornel/mapper.pnt /usr/share/vornel/state.pnt /usr/share/vornel/lake.pnt \
  /usr/share/vornel/river.pnt /usr/share/vornel/prefix.dat /usr/share/vornel/cty.dat \
  /usr/share/applications/org.vornel.Vornel.desktop /usr/share/metainfo/org.vornel.Vornel.metainfo.xml \
  /usr/share/icons/hicolor/scalable/apps/vornel.svg /usr/share/icons/hicolor/48x48/apps/vornel.png \
  /usr/share/man/man1/vornel.1.gz /usr/share/man/man1/vornel-render.1.gz \
  /usr/share/doc/vornel/vornel.html /usr/share/doc/vornel/vornel-render.html /usr/share/doc/vornel/copyright; do
  grep -qxF "$f" "$work/files" || {
    echo "check-package: $f is not in the package" >&2
    missing=1
  }
done
[ $missing -eq 0 ] || exit 1
grep -v '^/usr/' "$work/files" | grep -v '^/$' && die "files outside /usr"

# ---- the control fields
depends=$(dpkg-deb -f "$deb" Depends)
for d in libqt6widgets6 fonts-liberation; do
  [[ $depends == *"$d"* ]] || die "Depends lacks $d: $depends"
done

# ---- desktop entry, metainfo, manual pages
dpkg-deb -x "$deb" "$work/root"
usr=$work/root/usr
desktop-file-validate "$usr/share/applications/org.vornel.Vornel.desktop"
if command -v appstreamcli > /dev/null; then
  appstreamcli validate --no-net --explain "$usr/share/metainfo/org.vornel.Vornel.metainfo.xml" > "$work/as.log" ||
    { cat "$work/as.log"; die "the metainfo does not validate"; }
fi
for page in vornel vornel-render; do
  warnings=$(zcat "$usr/share/man/man1/$page.1.gz" | LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z 2>&1 || true)
  [ -z "$warnings" ] || die "$page.1: $warnings"
done

# ---- the programs as installed: an ordinary user in an empty folder
home=$work/home
mkdir -p "$home" "$work/empty"
run() { (cd "$work/empty" && env -u XDG_CONFIG_HOME HOME="$home" "$@"); }
run "$usr/bin/vornel" --version | grep -q '^vornel ' || die "vornel --version failed"
# The window makes the user's settings folder and VRN.SET at its start.
# exec, so that the process killed below is the window itself.
(cd "$work/empty" && exec env -u XDG_CONFIG_HOME HOME="$home" QT_QPA_PLATFORM=offscreen "$usr/bin/vornel") > /dev/null 2>&1 &
window=$!
for _ in $(seq 100); do
  [ "$(stat -c %s "$home/.config/vornel/VRN.SET" 2> /dev/null || echo 0)" -ge 186 ] && break
  sleep 0.1
done
kill "$window" 2> /dev/null || true
wait "$window" 2> /dev/null || true
[ -s "$home/.config/vornel/VRN.SET" ] || die "vornel did not keep VRN.SET in ~/.config/vornel"
run "$usr/bin/vornel-render" --out a.png > /dev/null || die "vornel-render failed as installed"
run "$usr/bin/vornel-render" --pdf a.pdf > /dev/null || die "vornel-render --pdf failed as installed"
# The same map as the build tree draws from the same data and settings.
mkdir "$work/portable"
cp "$usr"/share/vornel/* "$home/.config/vornel/VRN.SET" "$work/portable/"
"$build/vornel-render" --folder "$work/portable" --out "$work/b.png" > /dev/null
cmp -s "$work/empty/a.png" "$work/b.png" || die "the installed vornel-render draws another map than the build tree"
leftovers=$(ls -A "$work/empty" | grep -vxE 'a\.png|a\.pdf' || true)
[ -z "$leftovers" ] || die "vornel-render wrote into the working folder: $leftovers"

echo "check-package: $(basename "$deb") is complete ($(wc -l < "$work/files") entries)"
