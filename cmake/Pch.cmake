# Precompiled headers. Most of a compile here is spent parsing Qt's headers
# again for every source; each group of targets that shares its compile flags
# parses them once instead. Only Qt and standard headers go in, never our own:
# a change to one of ours must not rebuild everything, and every source still
# includes what it uses (a build with -DROR_PCH=OFF proves it).
option(ROR_PCH "Precompile the Qt and standard headers" ON)

# ccache hashes the precompiled header it is given and, with these two
# sloppiness settings, trusts it; without them it compiles every such source
# itself.
if(ROR_PCH AND CCACHE_PROGRAM)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
      CCACHE_SLOPPINESS=pch_defines,time_macros
      ${CCACHE_PROGRAM})
endif()

set(ROR_PCH_CORE
    <algorithm> <array> <cmath> <functional> <memory> <vector>
    <QByteArray> <QDebug> <QJsonArray> <QJsonDocument> <QJsonObject> <QJsonValue>
    <QList> <QObject> <QString> <QStringList> <QVector>)
set(ROR_PCH_WIDGETS
    <QComboBox> <QDialog> <QGroupBox> <QHBoxLayout> <QLabel> <QPainter>
    <QPushButton> <QVBoxLayout> <QWidget>)

# ror_precompile(<target> <header>...): <target> gets its own precompiled header.
# ror_precompile(<target> REUSE <other>): <target> uses <other>'s, which needs
# the same compile flags, definitions and language options.
function(ror_precompile target)
  if(NOT ROR_PCH)
    return()
  endif()
  # An executable's moc output is included by its source, which leaves the
  # collected one empty: loading the header there would cost more than it saves.
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
                                PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
  if(ARGV1 STREQUAL "REUSE")
    target_precompile_headers(${target} REUSE_FROM ${ARGV2})
  else()
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()
