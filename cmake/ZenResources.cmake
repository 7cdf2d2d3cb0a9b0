# Files compiled into the program: the initial patch, factory patches, reverb presets,
# icons, logos and fonts, as the static library zen_resources (namespace
# tessel::resources, header EmbeddedResourceTable.h, included through
# patches/resources/EmbeddedResources.h).
#
# The table order is fixed by the resource folder's layout:
#   Init.xml, patches/*.xml, reverb/*.xml, images/TS-grey.png, icons/*.svg,
#   the other images/*.png, the fonts (fonts/*.ttf and *.otf plus the font packages
#   below), then images/*.svg.
# Within a group, entries follow the byte order of their file names. Adding a file to
# one of these folders adds it to the table at the next build; a repeated identifier
# or hash stops the build with a message naming the two files.

add_executable(zen_resourcegen ${PROJECT_SOURCE_DIR}/tools/resourcegen/ResourceGen.cpp)
set_target_properties(zen_resourcegen PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tools/resourcegen)
target_include_directories(zen_resourcegen PRIVATE ${PROJECT_SOURCE_DIR})
zen_apply_flags(zen_resourcegen)

# The font packages that scripts/setup fetches, and the resource names their files are
# compiled in under (Sintony has no OpenType files of its own: both names carry the TTF).
set(ZEN_FONT_PACKAGES "${PROJECT_SOURCE_DIR}/build/fonts" CACHE PATH "Where scripts/setup unpacks the font packages")
set(ZEN_FONT_FILES
    "Oswald-Bold.ttf=expo-google-fonts-oswald-0.4.2/package/700Bold/Oswald_700Bold.ttf"
    "Oswald-Regular.ttf=expo-google-fonts-oswald-0.4.2/package/400Regular/Oswald_400Regular.ttf"
    "Oswald-SemiBold.ttf=expo-google-fonts-oswald-0.4.2/package/600SemiBold/Oswald_600SemiBold.ttf"
    "Sintony-Bold.otf=expo-google-fonts-sintony-0.2.3/package/Sintony_700Bold.ttf"
    "Sintony-Bold.ttf=expo-google-fonts-sintony-0.2.3/package/Sintony_700Bold.ttf"
    "Sintony-Regular.otf=expo-google-fonts-sintony-0.2.3/package/Sintony_400Regular.ttf"
    "Sintony-Regular.ttf=expo-google-fonts-sintony-0.2.3/package/Sintony_400Regular.ttf")

# Appends "name|path" for every file matching the patterns below the folder, sorted by
# name, skipping paths already in the list.
function(_zen_resource_group out folder)
    set(entries ${${out}})
    set(group)
    foreach(pattern IN LISTS ARGN)
        file(GLOB found LIST_DIRECTORIES false CONFIGURE_DEPENDS "${folder}/${pattern}")
        foreach(path IN LISTS found)
            get_filename_component(name "${path}" NAME)
            if(NOT "${name}|${path}" IN_LIST entries)
                list(APPEND group "${name}|${path}")
            endif()
        endforeach()
    endforeach()
    list(REMOVE_DUPLICATES group)
    list(SORT group)
    list(APPEND entries ${group})
    set(${out} ${entries} PARENT_SCOPE)
endfunction()

# zen_add_resource_library(<target> FOLDER <folder> NAMESPACE <namespace> HEADER <file.h>
#                          [FONT_FOLDER <folder> FONT_FILES <name>=<relative path>...])
# Generates the resource table of the folder and builds it as a static library whose
# users include <file.h>.
function(zen_add_resource_library target)
    cmake_parse_arguments(ARG "" "FOLDER;NAMESPACE;HEADER;FONT_FOLDER" "FONT_FILES" ${ARGN})

    set(entries)
    _zen_resource_group(entries "${ARG_FOLDER}" "Init.xml")
    _zen_resource_group(entries "${ARG_FOLDER}" "patches/*.xml")
    _zen_resource_group(entries "${ARG_FOLDER}" "reverb/*.xml")
    _zen_resource_group(entries "${ARG_FOLDER}" "images/TS-grey.png")
    _zen_resource_group(entries "${ARG_FOLDER}" "icons/*.svg")
    _zen_resource_group(entries "${ARG_FOLDER}" "images/*.png")

    set(fonts)
    _zen_resource_group(fonts "${ARG_FOLDER}" "fonts/*.ttf" "fonts/*.otf")
    if(ARG_FONT_FILES)
        # Globbed so that fetching the packages later re-runs this configuration.
        file(GLOB_RECURSE packaged LIST_DIRECTORIES false CONFIGURE_DEPENDS "${ARG_FONT_FOLDER}/*.ttf")
        set(missing)
        foreach(mapping IN LISTS ARG_FONT_FILES)
            string(FIND "${mapping}" "=" split)
            string(SUBSTRING "${mapping}" 0 ${split} name)
            math(EXPR split "${split} + 1")
            string(SUBSTRING "${mapping}" ${split} -1 relative)
            if("${ARG_FONT_FOLDER}/${relative}" IN_LIST packaged)
                list(APPEND fonts "${name}|${ARG_FONT_FOLDER}/${relative}")
            else()
                list(APPEND missing "${name}")
            endif()
        endforeach()
        if(missing)
            message(WARNING "Fonts missing from ${ARG_FONT_FOLDER} (run scripts/setup): ${missing}")
        endif()
        list(SORT fonts)
    endif()
    list(APPEND entries ${fonts})

    _zen_resource_group(entries "${ARG_FOLDER}" "images/*.svg")

    set(manifest_text "")
    set(inputs)
    foreach(entry IN LISTS entries)
        string(FIND "${entry}" "|" split)
        string(SUBSTRING "${entry}" 0 ${split} name)
        math(EXPR split "${split} + 1")
        string(SUBSTRING "${entry}" ${split} -1 path)
        string(APPEND manifest_text "${name}\t${path}\n")
        list(APPEND inputs "${path}")
    endforeach()

    set(out_dir "${PROJECT_BINARY_DIR}/generated/${target}")
    set(manifest "${out_dir}/manifest.txt")
    set(header "${out_dir}/${ARG_HEADER}")
    set(source "${out_dir}/${target}.cpp")

    # Rewritten only when it changes, so an unchanged table is not regenerated.
    file(WRITE "${manifest}.new" "${manifest_text}")
    configure_file("${manifest}.new" "${manifest}" COPYONLY)

    zen_tool_home(resource_home ${target})
    add_custom_command(
        OUTPUT "${header}" "${source}"
        COMMAND ${resource_home}
        COMMAND ${resource_home_ENV} $<TARGET_FILE:zen_resourcegen> "${manifest}" "${ARG_NAMESPACE}" "${header}" "${source}"
        DEPENDS zen_resourcegen "${manifest}" ${inputs}
        COMMENT "Compiling the resources of ${target}"
        VERBATIM)

    add_library(${target} STATIC "${source}" "${header}")
    target_include_directories(${target} PUBLIC "${out_dir}")
    zen_apply_flags(${target})
endfunction()

zen_add_resource_library(zen_resources
    FOLDER "${PROJECT_SOURCE_DIR}/resources"
    NAMESPACE tessel::resources
    HEADER EmbeddedResourceTable.h
    FONT_FOLDER "${ZEN_FONT_PACKAGES}"
    FONT_FILES ${ZEN_FONT_FILES})

# A small table from a fixture folder, for the lookup tests of the core test binary.
if(ZEN_BUILD_TESTS)
    zen_add_resource_library(zen_test_resources
        FOLDER "${PROJECT_SOURCE_DIR}/tests/patches/resources/fixture"
        NAMESPACE tessel::test::fixture
        HEADER FixtureResourceTable.h)

    # The test binaries are defined later (tests/); link the fixture once they exist.
    function(_zen_link_test_resources)
        if(TARGET zen_core_tests)
            target_link_libraries(zen_core_tests PRIVATE zen_test_resources)
        endif()
    endfunction()
    cmake_language(DEFER CALL _zen_link_test_resources)
endif()
