# The build's own programs (the skin drawer and packer, the resource compiler, the test
# programs asked for their lists of tests) share the product's code, which keeps records
# and work files below the home: the record of unfinished writes in the cache folder, for
# one. Like the tests, they run in a private home: one per build step, below the build
# folder, emptied before the step runs, with every folder variable the product reads
# pointed into it. A build leaves nothing in the home of whoever builds.
#
# zen_tool_home(<var> <step>) sets <var> to the command that empties the step's home and
# <var>_ENV to the prefix that runs a program inside it:
#   add_custom_command(... COMMAND ${home} COMMAND ${home_ENV} <program> <arguments> ...)

function(zen_tool_home var step)
    set(home "${PROJECT_BINARY_DIR}/tool-homes/${step}")
    set(${var} ${CMAKE_COMMAND} -E rm -rf "${home}" PARENT_SCOPE)
    set(${var}_ENV ${CMAKE_COMMAND} -E env --unset=XDG_DOCUMENTS_DIR --unset=XDG_DESKTOP_DIR
        "HOME=${home}"
        "XDG_CONFIG_HOME=${home}/.config"
        "XDG_DATA_HOME=${home}/.local/share"
        "XDG_CACHE_HOME=${home}/.cache"
        "XDG_RUNTIME_DIR=${home}/run"
        PARENT_SCOPE)
endfunction()
