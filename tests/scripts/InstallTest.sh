#!/usr/bin/env bash
# Runs scripts/install on small stand-in build folders, with HOME and the XDG folders in a
# temporary folder: the configuration comes from the build's cache whatever the folder is
# called, and a missing piece stops the install with the reason and nothing installed.
#
#   InstallTest.sh SOURCE_DIR
set -uo pipefail
source_dir=${1:?usage: InstallTest.sh SOURCE_DIR}
source "$source_dir/tests/scripts/checks.sh"

# A build folder as CMake leaves it: the cache naming the type, the bundle, the skin.
make_build() {   # make_build FOLDER TYPE [without-bundle|without-skin|without-cache|untyped]
    local folder=$1 type=$2 missing=${3:-}
    mkdir -p "$folder"
    if [ "$missing" != without-cache ]; then
        local cached=$type
        [ "$missing" = untyped ] && cached=
        printf 'CMAKE_BUILD_TYPE:STRING=%s\nCMAKE_GENERATOR:INTERNAL=Ninja\n' "$cached" >"$folder/CMakeCache.txt"
    fi
    if [ "$missing" != without-bundle ]; then
        local bundle="$folder/Zentrova3_artefacts/$type/VST3/Zentrova3.vst3/Contents"
        mkdir -p "$bundle/x86_64-linux" "$bundle/Resources"
        echo "plug-in of $folder" >"$bundle/x86_64-linux/Zentrova3.so"
        echo "skin of $folder" >"$bundle/Resources/data.cpt5"
    fi
    if [ "$missing" != without-skin ]; then
        mkdir -p "$folder/skin"
        echo "skin of $folder" >"$folder/skin/data.cpt5"
    fi
}

# The clone whose scripts and factory data the install and uninstall use.
clone=$source_dir

# Runs the install in a fresh home; leaves its output in $output and its status in $status.
run_install() {
    local home="$root/home.$RANDOM$RANDOM"
    mkdir -p "$home"
    installed_home=$home
    install_again "$@"
}

# Runs the install again into the same home.
install_again() {
    output=$(cd "$root" && env -u SUDO_USER HOME="$installed_home" XDG_DATA_HOME="$installed_home/.local/share" \
        XDG_CONFIG_HOME="$installed_home/.config" XDG_CACHE_HOME="$installed_home/.cache" \
        XDG_RUNTIME_DIR="$installed_home/run" bash "$clone/scripts/install" "$@" 2>&1)
    status=$?
}

plugin_of() { cat "$installed_home/.vst3/Zentrova3.vst3/Contents/x86_64-linux/Zentrova3.so" 2>/dev/null; }
product() { echo "$installed_home/.local/share/Tessel/Zentrova3"; }

# Every file the installed manual links (relative paths, its pictures) lies beside it, as
# in the tree; at least one is linked.
manual_links_installed() {
    local manual links=0 link
    manual="$(product)/README.md"
    [ -f "$manual" ] || return 1
    while IFS= read -r link; do
        case "$link" in *://* | \#*) continue ;; esac
        cmp -s "$source_dir/$link" "$(product)/$link" || { echo "not installed: $link" >&2; return 1; }
        links=$((links + 1))
    done < <(grep -oE '\]\([^)[:space:]]+' "$manual" | cut -c3-)
    [ "$links" -gt 0 ]
}

# Folders of any name, the type read from the cache (or, when the cache names none, from
# the one configuration built); a relative folder is taken from where the command runs.
for case in "ninja-rel RelWithDebInfo" "out Release" "Debug-x Debug" "multi MinSizeRel untyped"; do
    read -r name type flag <<<"$case"
    make_build "$root/$name" "$type" "$flag"
    run_install "$name"
    check "$name: installs ($output)" test "$status" -eq 0
    check "$name: the plug-in of that build" test "$(plugin_of)" = "plug-in of $root/$name"
    check "$name: the bundle carries its skin" test -f "$installed_home/.vst3/Zentrova3.vst3/Contents/Resources/data.cpt5"
    check "$name: the skin in the data folder" test "$(cat "$(product)/data.cpt5" 2>/dev/null)" = "skin of $root/$name"
    check "$name: the factory patches" test -f "$(product)/Patches/Init.xml"
    check "$name: the manual with its pictures" manual_links_installed
done

# What the user asked to install is missing: a non-zero exit that says why, and nothing
# installed.
for case in "no-bundle without-bundle Zentrova3_VST3" "no-skin without-skin zen_skin" \
            "no-cache without-cache CMakeCache.txt" "nowhere - no build folder"; do
    read -r name flag reason <<<"$case"
    [ "$flag" = - ] || make_build "$root/$name" Release "$flag"
    run_install "$root/$name"
    check "$name: fails" test "$status" -ne 0
    check "$name: says why ($output)" grep -q -- "$reason" <<<"$output"
    check "$name: installs nothing" test ! -e "$installed_home/.vst3" -a ! -e "$(product)"
done

# Uninstalling takes back what the install put there and nothing of the user's: tables saved
# from the table editor, controller layouts, patches saved beside the factory ones and a
# factory patch the user changed stay; a home with nothing of the user's is left clean.
run_uninstall() {
    output=$(cd "$root" && env -u SUDO_USER HOME="$installed_home" XDG_DATA_HOME="$installed_home/.local/share" \
        bash "$clone/scripts/uninstall" 2>&1)
    status=$?
}

make_build "$root/to-remove" Release
run_install "$root/to-remove"
first_factory=$(basename "$(ls "$source_dir"/resources/patches/*.xml | head -n 1)")
mkdir -p "$(product)/Wavetables/User"
echo "a drawn table" >"$(product)/Wavetables/User/Mine.tswv"
echo "a layout" >"$(product)/CC/Keys.tscc"
echo "a patch of mine" >"$(product)/Patches/My Own.xml"
echo "<patch/>" >>"$(product)/Patches/$first_factory"
run_uninstall
check "uninstall: succeeds ($output)" test "$status" -eq 0
check "uninstall: the plug-in is gone" test ! -e "$installed_home/.vst3/Zentrova3.vst3"
check "uninstall: the skin and the manual are gone" test ! -e "$(product)/data.cpt5" -a ! -e "$(product)/README.md" -a ! -e "$(product)/docs"
check "uninstall: the factory tables are gone" test ! -e "$(product)/Wavetables/Init.tswv"
check "uninstall: Init is gone" test ! -e "$(product)/Patches/Init.xml"
check "uninstall: the user's table stays" test -f "$(product)/Wavetables/User/Mine.tswv"
check "uninstall: the user's layout stays" test -f "$(product)/CC/Keys.tscc"
check "uninstall: the user's patch stays" test -f "$(product)/Patches/My Own.xml"
check "uninstall: a changed factory patch stays" test -f "$(product)/Patches/$first_factory"
check "uninstall: says what it kept ($output)" grep -q "Wavetables/User/Mine.tswv" <<<"$output"
check "uninstall: no other factory patch is left" \
    test "$(find "$(product)/Patches" -type f | wc -l)" -eq 2

run_install "$root/to-remove"
run_uninstall
check "uninstall: a plain install leaves nothing ($output)" test ! -e "$installed_home/.local/share/Tessel"

# A pull after the install regenerates one factory patch and drops another from the clone,
# with or without installing again: uninstall still takes back every factory file as the
# install put it there, and keeps the one the user changed (which the pull regenerated too).
clone="$root/clone"
mkdir -p "$clone"
cp -R "$source_dir/scripts" "$source_dir/resources" "$source_dir/docs" "$source_dir/README.md" "$clone/"
mapfile -t factory < <(cd "$clone/resources/patches" && ls ./*.xml | cut -c3- | head -n 3)
regenerated=${factory[0]} dropped=${factory[1]} changed=${factory[2]}
for again in no yes; do
    rm -rf "$clone/resources/patches" && cp -R "$source_dir/resources/patches" "$clone/resources/"
    run_install "$root/to-remove"
    echo "<!-- regenerated -->" >>"$clone/resources/patches/$regenerated"
    echo "<!-- regenerated -->" >>"$clone/resources/patches/$changed"
    rm "$clone/resources/patches/$dropped"
    [ "$again" = no ] || install_again "$root/to-remove"
    echo "<!-- mine -->" >>"$(product)/Patches/$changed"
    run_uninstall
    check "pull, installed again: $again: uninstall succeeds ($output)" test "$status" -eq 0
    check "pull, installed again: $again: the regenerated patch is gone" test ! -e "$(product)/Patches/$regenerated"
    check "pull, installed again: $again: the dropped patch is gone" test ! -e "$(product)/Patches/$dropped"
    check "pull, installed again: $again: the user's change stays" grep -q "<!-- mine -->" "$(product)/Patches/$changed"
    check "pull, installed again: $again: says so ($output)" grep -qF "kept $(product)/Patches/$changed: it changed" <<<"$output"
    check "pull, installed again: $again: nothing else is said to have changed ($output)" \
        test "$(grep -c "it changed since" <<<"$output")" -eq 1
    check "pull, installed again: $again: only the changed patch is left" \
        test "$(find "$(product)" -type f | wc -l)" -eq 1
done

report
