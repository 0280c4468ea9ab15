# Settings of the browser build, included by the top CMakeLists.txt under emcmake (make web-build).
#
# Debian's emscripten (3.1.6, clang 14) has no network ports and no packaged libraries, so the
# header-only libraries the rooms use (toml++, CLI11, stb, GLM) are taken from the system's include
# folder through a folder of links that holds only them: the rest of /usr/include is the host's C
# library and must not be seen.
add_compile_options(-fwasm-exceptions -Wno-deprecated-experimental-coroutine)
add_link_options(-fwasm-exceptions)
# Link-time optimisation: the frame's work crosses many small functions in several rooms (the
# engine's moments, the components, std::function callbacks), which inline across the rooms only
# at link time; it takes about a fifth off the game logic's time in the page.
add_compile_options($<$<NOT:$<CONFIG:Debug>>:-flto>)
add_link_options($<$<NOT:$<CONFIG:Debug>>:-flto>)
set(web_system_headers ${CMAKE_BINARY_DIR}/web-system-headers)
file(MAKE_DIRECTORY ${web_system_headers})
foreach(dir toml++ CLI stb glm nlohmann tiny_gltf.h)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "web build: /usr/include/${dir} is missing (tools/install-deps.sh installs it)")
  endif()
  file(CREATE_LINK /usr/include/${dir} ${web_system_headers}/${dir} SYMBOLIC)
endforeach()
add_library(web_header_libraries INTERFACE)
target_include_directories(web_header_libraries SYSTEM INTERFACE ${web_system_headers}
                           ${web_system_headers}/stb)
# content/ finds toml++ by its header.
set(TOMLPP_INCLUDE_DIR ${web_system_headers} CACHE PATH "toml++ for the browser build")
add_library(CLI11::CLI11 ALIAS web_header_libraries)

# Code that runs once, to read files at the start or for developer tools, is optimised for size:
# it is much of the module's download (the glTF and JSON reader, the content and config readers,
# the command line) and none of a frame's work, which stays at -O3. Called once every room is
# defined.
function(shoe_runner_web_size_tuning)
  set(cold
    platform_render platform/window/tinygltf_impl.cpp platform/window/model_file.cpp
    content content/content_files.cpp content/game_config.cpp content/phone_config.cpp
            content/content_components.cpp
    app_core app/command_line.cpp app/balance_report.cpp app/game_setup.cpp app/output_files.cpp
             app/scenario.cpp app/scenario_ads.cpp app/play_recorder.cpp)
  set(target "")
  foreach(item ${cold})
    if(TARGET ${item})
      set(target ${item})
    elseif(EXISTS ${PROJECT_SOURCE_DIR}/${item})
      set_source_files_properties(${PROJECT_SOURCE_DIR}/${item} TARGET_DIRECTORY ${target}
                                  PROPERTIES COMPILE_OPTIONS -Os)
    endif()
  endforeach()
endfunction()
