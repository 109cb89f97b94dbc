# SPDX-License-Identifier: GPL-3.0-or-later
# What keeps a build from a fresh clone short: ccache and lld when they are
# installed, and precompiled headers for the Qt, GoogleTest and standard
# headers that nearly every file parses again.

# ccache keeps compiled objects across build folders and fresh clones. A
# launcher given on the command line (or in the environment) is left as it
# is. The sloppiness lets ccache cache files compiled with a precompiled
# header: the header is rebuilt in every build folder, so its time stamps and
# the build's own macros never match the cached ones. ccache hashes the
# precompiled header (up to 220 MB) for every file compiled with it; its inode
# cache keeps that hash, so a file that is not in the cache costs 0.3 s more
# than without ccache instead of 1.9 s, and one that is costs 0.04 s, not 1.1 s.
if(NOT DEFINED CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(CCACHE_PROGRAM ccache)
  if(CCACHE_PROGRAM)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      CCACHE_INODECACHE=true
      ${CCACHE_PROGRAM})
  endif()
endif()

# lld, when installed, links a test program with a fifth of the processor
# time of the default linker.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld VANTREL_HAVE_LLD)
if(VANTREL_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# The headers of each precompiled header. A list names only standard, Qt or
# GoogleTest headers, never one of the project's, so a precompiled header can
# not carry a layer's header to a layer below it; and only headers of the Qt
# modules that the targets using it link.
set(VANTREL_PCH_STD
  <algorithm> <array> <chrono> <cstdint> <functional> <map> <memory>
  <optional> <stdexcept> <string> <string_view> <vector>)
# modbus, unit, session and the simulator: Qt Core and Serial Port.
set(VANTREL_PCH_CORE ${VANTREL_PCH_STD}
  <QByteArray> <QDateTime> <QObject> <QString> <QThread> <QTimer>)
# widgets and the layers above it: Qt Widgets.
set(VANTREL_PCH_WIDGETS ${VANTREL_PCH_CORE}
  <QApplication> <QDialog> <QEvent> <QFile> <QFileInfo> <QLabel> <QLineEdit>
  <QPainter> <QPushButton> <QWidget>)
# The tests: Qt Test, GoogleTest and GoogleMock besides.
set(VANTREL_PCH_TESTS ${VANTREL_PCH_WIDGETS}
  <QProcess> <QSignalSpy> <QTemporaryDir> <QTest> <gmock/gmock.h> <gtest/gtest.h>)

# gcc refuses a precompiled header made with other flags or macros than the
# file it is used for, and then parses the headers as text with no more than a
# warning: the batch takes twice as long and nothing fails. Here a refused
# precompiled header is an error, on every target that uses one.
function(vantrel_pch_must_be_used target)
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Werror=invalid-pch>)
endfunction()

# Gives target a precompiled header of its own made of the headers in the
# list named by headers_var. Private: nothing that links the target, such as
# the layer probes of tests/layers, is compiled with it.
function(vantrel_precompile target headers_var)
  target_precompile_headers(${target} PRIVATE ${${headers_var}})
  vantrel_pch_must_be_used(${target})
endfunction()

# Compiles target with the precompiled header of owner, which has the same
# compiler flags and sees the same Qt modules.
function(vantrel_reuse_precompiled target owner)
  target_precompile_headers(${target} REUSE_FROM ${owner})
  vantrel_pch_must_be_used(${target})
endfunction()

# Compiles the sources of target in batches of batch_size files, each batch one
# translation unit: the headers and the inline code the files share are
# parsed, instantiated and optimised once per batch instead of once per file.
# A batch holds files of this one target, compiled with its include flags
# only, so a layer's batch sees no header of a layer above it.
# gcc takes a file included into a batch for a header, and warns of each
# class of it that uses a type of its anonymous namespace; in a source file
# that is what the namespace is for.
function(vantrel_unity target batch_size)
  set_target_properties(${target} PROPERTIES
    UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch_size})
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endfunction()

# Turns moc off for targets that declare no QObject, Q_GADGET or Q_NAMESPACE
# of their own: Qt's setup turns it on everywhere, and on such a target it
# still runs its scan and compiles an empty file against the precompiled
# header (two seconds for a test program). A class with Q_OBJECT added to one
# of them fails to link ("undefined reference to vtable") until its target is
# taken off this list.
function(vantrel_without_moc)
  set_target_properties(${ARGN} PROPERTIES AUTOMOC OFF)
endfunction()
