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
# name from static initialisers, which a static archive would let the linker drop.
# Every program links the objects directly.
function(bw_link_game target)
  target_link_libraries(${target} PRIVATE bw_game bw_engine)
endfunction()
