#!/usr/bin/env bash
# Installs the Debian packages the build needs; skips what is already there.
set -euo pipefail
packages=(
    build-essential cmake pkg-config ccache
    libgtest-dev libbenchmark-dev
    libwxgtk3.2-dev libfftw3-dev libmd-dev
    portaudio19-dev libportmidi-dev
    libzita-convolver-dev
    xvfb xauth fonts-dejavu-core
    metacity openbox x11-utils xdg-utils
    libcairo2-dev
    libjpeg-dev zlib1g-dev
    qtractor
    jackd2
    libjack-jackd2-dev
    lv2-dev
    liblilv-dev
    lilv-utils
    lv2file
    jalv
    libqt5x11extras5
    libgtk-3-dev
    libxtst-dev
    libgtk2.0-0
    libpixman-1-dev
    x11-apps
    netpbm
    desktop-file-utils
    weasyprint
    poppler-utils
    ardour
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
