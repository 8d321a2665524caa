# bw_glob_sources(VAR DIR...) collects the .cpp files below the given folders.
function(bw_glob_sources out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp")
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# The engine and the game are object libraries: components register themselves by
# name from static initialisers, which a static archive would let the linker drop. An
# object library's objects reach only the programs that name it, not those that link a
# library built on it, so a program names each layer it uses: the engine alone (its
# tests, the services' tools), or the game with the engine under it. The windowed parts
# (bw_render, bw_media) come on top of either; linking one without the engine fails.
function(bw_link_engine target)
  target_link_libraries(${target} PRIVATE bw_engine)
endfunction()

function(bw_link_game target)
  target_link_libraries(${target} PRIVATE bw_game bw_engine)
endfunction()

# bw_link_what_it_includes(TARGET target FILES file... [ENGINE_ONLY]) links a test or a
# benchmark with the layers and libraries its files include, and no more: the game (with
# the engine) or the engine alone, the relay, the leaderboard server, the window, the
# desktop media, the HTTP test library, Bullet. With ENGINE_ONLY a file that includes
# the game stops the configuration: the engine's tests must build without it.
function(bw_link_what_it_includes)
  cmake_parse_arguments(ARG "ENGINE_ONLY" "TARGET" "FILES" ${ARGN})
  set(includes "")
  foreach(f IN LISTS ARG_FILES)
    file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include")
    string(APPEND includes "${lines};")
  endforeach()
  set(t ${ARG_TARGET})
  if(includes MATCHES "\"(game|app)/|GameSceneStack\\.h")
    if(ARG_ENGINE_ONLY)
      message(FATAL_ERROR "${t}: the engine's tests may not include the game (${ARG_FILES})")
    endif()
    bw_link_game(${t})
  else()
    bw_link_engine(${t})
  endif()
  if(includes MATCHES "\"app/verify/")
    target_link_libraries(${t} PRIVATE bw_verify bw_replaypack)
  endif()
  if(includes MATCHES "\"server/rooms/")
    target_link_libraries(${t} PRIVATE bw_rooms)
  endif()
  if(includes MATCHES "\"(server/lib|tests/server)/" AND TARGET bw_server)
    target_link_libraries(${t} PRIVATE bw_server)
  endif()
  if(includes MATCHES "\"engine/render/")
    target_link_libraries(${t} PRIVATE bw_render)
  endif()
  if(includes MATCHES "\"engine/media/")
    target_link_libraries(${t} PRIVATE bw_media)
  endif()
  if(includes MATCHES "httplib\\.h")
    target_link_libraries(${t} PRIVATE PkgConfig::HTTPLIB)
  endif()
  if(includes MATCHES "nlohmann/")
    target_link_libraries(${t} PRIVATE nlohmann_json::nlohmann_json)
  endif()
  if(includes MATCHES "PhysicsInternal\\.h|<(btBullet|BulletCollision|BulletDynamics|LinearMath)")
    target_link_libraries(${t} PRIVATE bw_bullet)
  endif()
endfunction()
