# How the layers see each other's headers.
#
# Every header is included as "folder/Header.h". No target has the source
# root as an include directory: each target gets a directory of its own in
# the build tree, ${CMAKE_BINARY_DIR}/layers/<target>, holding one symbolic
# link per source folder it owns (layers/vantrel_update/update -> update/).
# A layer makes that directory PUBLIC, so a target sees "update/..." only
# when it links vantrel_update, directly or through a layer above it; a
# lower layer that includes an upper layer's header fails to compile.

# vantrel_layer_folders(TARGET PUBLIC|PRIVATE FOLDER...)
# Makes "FOLDER/..." includable for TARGET, and with PUBLIC for every target
# that links it. FOLDER is a path below the source root (e.g. "update").
function(vantrel_layer_folders target scope)
    set(root ${CMAKE_BINARY_DIR}/layers/${target})
    file(MAKE_DIRECTORY ${root})
    foreach(folder IN LISTS ARGN)
        if(NOT IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${folder})
            message(FATAL_ERROR "vantrel_layer_folders: no folder ${folder}")
        endif()
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
    endforeach()
    target_include_directories(${target} ${scope} ${root})
endfunction()

# vantrel_add_layer(TARGET FOLDER...)
# A layer: a static library whose headers are "FOLDER/...", seen by every
# target that links it. Each layer links the layers below it that it uses
# (PUBLIC: a layer's headers may include theirs); what those link, it sees
# too, so it needs to name only the nearest ones.
function(vantrel_add_layer target)
    add_library(${target} STATIC)
    vantrel_layer_folders(${target} PUBLIC ${ARGN})
    vantrel_declare_layer(${target})
endfunction()

# Adds target (a layer, or a program on top of the layers) to the README's
# layer picture.
function(vantrel_declare_layer target)
    set_property(GLOBAL APPEND PROPERTY VANTREL_LAYERS ${target})
endfunction()

# The layer picture of the README, drawn from what the build declares: the
# declared targets, each with the folders of its sources and the layers it
# links directly, grouped in tiers (a target sits one tier above the highest
# layer it links), top tier first.

# The folders (below the source root, "folder/") that target's sources are
# in; the file itself for a program of one source file.
function(_vantrel_layer_source_folders target out)
    get_target_property(sources ${target} SOURCES)
    get_target_property(sourceDir ${target} SOURCE_DIR)
    set(folders "")
    set(files "")
    foreach(source IN LISTS sources)
        if(source MATCHES "^\\$<")
            continue()
        endif()
        if(NOT IS_ABSOLUTE ${source})
            set(source ${sourceDir}/${source})
        endif()
        file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
        if(relative MATCHES "^\\.\\./" OR NOT relative MATCHES "/")
            continue()  # generated in the build tree
        endif()
        string(REGEX REPLACE "/.*" "/" folder ${relative})
        list(APPEND folders ${folder})
        list(APPEND files ${relative})
    endforeach()
    list(REMOVE_DUPLICATES folders)
    list(LENGTH files count)
    if(count EQUAL 1)
        set(folders ${files})
    endif()
    set(${out} "${folders}" PARENT_SCOPE)
endfunction()

# The layers target links directly, and whether it links Qt itself.
function(_vantrel_layer_links target layers outLinks outQt)
    get_target_property(linked ${target} LINK_LIBRARIES)
    set(links "")
    set(qt FALSE)
    foreach(item IN LISTS linked)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
        string(REGEX REPLACE "::@.*$" "" item "${item}")
        if(item IN_LIST layers)
            list(APPEND links ${item})
        elseif(item MATCHES "^Qt6::")
            set(qt TRUE)
        endif()
    endforeach()
    list(REMOVE_DUPLICATES links)
    set(${outLinks} "${links}" PARENT_SCOPE)
    set(${outQt} ${qt} PARENT_SCOPE)
endfunction()

function(_vantrel_pad text width out)
    string(LENGTH "${text}" length)
    while(length LESS width)
        string(APPEND text " ")
        math(EXPR length "${length} + 1")
    endwhile()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Writes the picture to file.
function(vantrel_write_layer_picture file)
    get_property(layers GLOBAL PROPERTY VANTREL_LAYERS)
    set(nameWidth 0)
    set(folderWidth 0)
    foreach(layer IN LISTS layers)
        _vantrel_layer_source_folders(${layer} folders)
        _vantrel_layer_links(${layer} "${layers}" links qt)
        list(JOIN folders " " folderText)
        if(qt)
            string(APPEND folderText " (Qt)")
        endif()
        set(folders_${layer} "${folderText}")
        set(links_${layer} "${links}")
        string(LENGTH "${layer}" length)
        if(length GREATER nameWidth)
            set(nameWidth ${length})
        endif()
        string(LENGTH "${folderText}" length)
        if(length GREATER folderWidth)
            set(folderWidth ${length})
        endif()
    endforeach()

    # Tiers: repeated until stable, since a layer may be declared before a
    # layer it links.
    foreach(layer IN LISTS layers)
        set(tier_${layer} 0)
    endforeach()
    set(top 0)
    set(changed TRUE)
    while(changed)
        set(changed FALSE)
        foreach(layer IN LISTS layers)
            foreach(link IN LISTS links_${layer})
                if(NOT ${tier_${layer}} GREATER ${tier_${link}})
                    math(EXPR tier_${layer} "${tier_${link}} + 1")
                    set(changed TRUE)
                    if(${tier_${layer}} GREATER ${top})
                        set(top ${tier_${layer}})
                    endif()
                endif()
            endforeach()
        endforeach()
    endwhile()

    set(picture "")
    foreach(tier RANGE ${top} 0 -1)
        if(NOT ${tier} EQUAL ${top})
            string(APPEND picture "    |\n")
        endif()
        foreach(layer IN LISTS layers)
            if(NOT ${tier_${layer}} EQUAL ${tier})
                continue()
            endif()
            _vantrel_pad("${layer}" ${nameWidth} name)
            set(line "${name}  ${folders_${layer}}")
            if(NOT "${links_${layer}}" STREQUAL "")
                _vantrel_pad("${line}" ${nameWidth} line)
                math(EXPR width "${nameWidth} + 2 + ${folderWidth}")
                _vantrel_pad("${line}" ${width} line)
                list(JOIN links_${layer} ", " linkText)
                string(APPEND line "  -> ${linkText}")
            endif()
            string(APPEND picture "${line}\n")
        endforeach()
    endforeach()
    file(WRITE ${file} "${picture}")
endfunction()
