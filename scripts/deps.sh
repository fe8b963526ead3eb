# Sourced by the other scripts: installs the Debian packages that are missing, and no others.
need_packages() {
    local missing=() package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# What every build needs.
BUILD_PACKAGES=(cmake make g++ pkg-config qt6-base-dev qt6-translations-l10n libgl-dev fonts-dejavu-core)

# What the screen reader tests need: a display, a window manager, D-Bus, the AT-SPI buses and client.
SCREEN_READER_PACKAGES=(xvfb x11-utils openbox dbus-daemon at-spi2-core python3-pyatspi)
# ...and the screen reader itself, its speech and the keys it is driven by.
SCREEN_READER_PACKAGES+=(orca speech-dispatcher speech-dispatcher-espeak-ng xdotool)

# What the file dialogs' tests on a stalled share need: FUSE 3, its mount helper and library.
STALL_PACKAGES=(fuse3 libfuse3-dev)
