# Install-time part of the install rules (packaging/CMakeLists.txt): the program folder, the
# commands that link into it and the menu entry, all placed by the prefix given at install time.

string(REGEX REPLACE "(.)/+$" "\\1" prefix "${CMAKE_INSTALL_PREFIX}")
if(prefix STREQUAL "/usr")
  set(program_dir /opt/codetint/bin)
else()
  set(program_dir "${prefix}/lib/codetint")
endif()

file(INSTALL DESTINATION "${program_dir}" TYPE EXECUTABLE FILES ${CODETINT_PROGRAMS})
file(INSTALL DESTINATION "${program_dir}" TYPE FILE FILES "${CODETINT_LIBRARY}")
file(INSTALL DESTINATION "${program_dir}" TYPE DIRECTORY FILES "${CODETINT_RUNTIME_DIR}/Scripts"
     "${CODETINT_RUNTIME_DIR}/Resources")
if(CODETINT_WINDOW)
  file(INSTALL DESTINATION "${program_dir}/docs" TYPE FILE FILES ${CODETINT_DOCS})
endif()

if(CMAKE_INSTALL_DO_STRIP AND CODETINT_STRIP)
  foreach(file IN LISTS CODETINT_PROGRAMS CODETINT_LIBRARY)
    get_filename_component(name "${file}" NAME)
    execute_process(COMMAND "${CODETINT_STRIP}" --strip-unneeded --remove-section=.comment
                            --remove-section=.note "$ENV{DESTDIR}${program_dir}/${name}"
                    COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
endif()

# Within the prefix the links are relative, so that the whole tree can move; to /opt they are not.
string(FIND "${program_dir}/" "${prefix}/" inside)
if(inside EQUAL 0)
  file(RELATIVE_PATH link_dir "${prefix}/bin" "${program_dir}")
else()
  set(link_dir "${program_dir}")
endif()
set(links codetint codetint)
if(CODETINT_WINDOW)
  list(APPEND links codetint-convert Convert)
endif()
file(MAKE_DIRECTORY "$ENV{DESTDIR}${prefix}/bin")
while(links)
  list(POP_FRONT links link target)
  message(STATUS "Installing: $ENV{DESTDIR}${prefix}/bin/${link} -> ${link_dir}/${target}")
  file(CREATE_LINK "${link_dir}/${target}" "$ENV{DESTDIR}${prefix}/bin/${link}" SYMBOLIC)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${prefix}/bin/${link}")
endwhile()

# On the system the menu finds codetint-convert on the path; elsewhere it is named in full.
if(CODETINT_WINDOW)
  if(prefix STREQUAL "/usr")
    set(CODETINT_CONVERT_COMMAND codetint-convert)
  else()
    set(CODETINT_CONVERT_COMMAND "${prefix}/bin/codetint-convert")
  endif()
  set(desktop "${prefix}/share/applications/codetint.desktop")
  message(STATUS "Installing: $ENV{DESTDIR}${desktop}")
  file(READ "${CODETINT_DESKTOP_TEMPLATE}" template)
  string(CONFIGURE "${template}" entry @ONLY)
  file(WRITE "$ENV{DESTDIR}${desktop}" "${entry}")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${desktop}")
endif()

# What lintian would say of the package and why it stands; only a system install has lintian's eye.
if(prefix STREQUAL "/usr")
  file(INSTALL DESTINATION "${prefix}/share/lintian/overrides" TYPE FILE
       FILES "${CODETINT_LINTIAN_OVERRIDES}" RENAME codetint)
endif()
