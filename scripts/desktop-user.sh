# Sourced by scripts/run and scripts/install. They install into the home of the user who
# runs them; through sudo that home is root's, where the desktop user's DAW never looks,
# and the build tree would fill with files only root can change.
refuse_sudo() {
    if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
        echo "$1: started through sudo, this would install into root's home ($HOME), not into $SUDO_USER's." >&2
        echo "$1: run it as $SUDO_USER, without sudo; setup asks for sudo itself when packages are missing." >&2
        exit 1
    fi
}
