// The library-map check on a small project of its own: six folders on five
// levels ("base", "low" with a subfolder and an imported target of its own,
// "mid" with a module, the siblings "side1" and "side2", "top") and one
// folder on none ("stray"), configured once with downward links only and once
// with a link of each forbidden kind beside the allowed ones.
#include "testfiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

void writeText(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::trunc);
    out << text;
    ASSERT_TRUE(out.good()) << path;
}

// Writes the project into <dir>/src with <extraLinks> after the allowed
// links, <lowLinks> at the end of the "low" folder's list file and <stray> as
// the unmapped folder's list file, configures it into <dir>/build and returns
// CMake's exit status with its messages in *output.
int configureFixture(const std::string &dir, const std::string &extraLinks, const std::string &lowLinks,
                     const std::string &stray, std::string *output)
{
    const std::string src = dir + "/src";
    const std::vector<std::string> folders = {"base", "low", "low/sub", "mid", "side1", "side2", "top", "stray"};
    for (const std::string &folder : folders) {
        if (!runCommand("mkdir -p '" + src + "/" + folder + "'"))
            return -1;
    }
    writeText(src + "/CMakeLists.txt",
              "cmake_minimum_required(VERSION 3.25)\n"
              "project(fixture C)\n"
              "include(" VIREMO_SOURCE_DIR "/cmake/ViremoLibraryMap.cmake)\n"
              "file(WRITE ${CMAKE_BINARY_DIR}/empty.c \"\")\n"
              "function(fx_library name)\n"
              "  add_library(${name} STATIC ${CMAKE_BINARY_DIR}/empty.c)\n"
              "endfunction()\n"
              // Stand-ins for the toolkit: one module that brings in widgets.
              "add_library(Qt5::Widgets INTERFACE IMPORTED)\n"
              "add_library(Qt5::OpenGL INTERFACE IMPORTED)\n"
              "set_property(TARGET Qt5::OpenGL PROPERTY INTERFACE_LINK_LIBRARIES Qt5::Widgets)\n"
              // An outside library, as a package brings one in.
              "add_library(ext::route INTERFACE IMPORTED)\n"
              "foreach(folder base low mid side1 side2 top stray)\n"
              "  add_subdirectory(${folder})\n"
              "endforeach()\n"
              // Allowed: down a level or more, and within a folder.
              "target_link_libraries(fx_mid PUBLIC fx_low)\n"
              "target_link_libraries(fx_low PUBLIC fx::base)\n"
              "target_link_libraries(fx_mid2 PRIVATE fx_mid)\n"
              "target_link_libraries(fx_side1 PUBLIC fx_low)\n"
              "target_link_libraries(fx_top PUBLIC fx_side1 fx_mid fx_lowsub)\n"
              // The same links named as a flag, a file or through a generator
              // expression, and outside links of each kind.
              "target_link_libraries(fx_top PRIVATE -lfx_side1 ${CMAKE_BINARY_DIR}/mid/libfx_mid.a\n"
              "  \"$<$<C_COMPILER_ID:GNU>:-l:libfx_lowsub.a;fx::base>\" \"$<LINK_ONLY:m>\" -pthread\n"
              "  \"$<INSTALL_INTERFACE:fx_nowhere>\")\n" +
                  extraLinks +
                  "viremo_check_library_map(LEVELS \"base\" \"low\" \"mid\" \"side1 side2\" \"top\"\n"
                  "  WIDGET_FREE fx_mid)\n");
    writeText(src + "/base/CMakeLists.txt", "add_library(fx_base INTERFACE)\nadd_library(fx::base ALIAS fx_base)\n");
    // An imported target only this folder and its subfolder see, as
    // pkg-config makes them, linking a system library and a file.
    writeText(src + "/low/CMakeLists.txt",
              "fx_library(fx_low)\n"
              "add_library(fx_local INTERFACE IMPORTED)\n"
              "set_property(TARGET fx_local PROPERTY INTERFACE_LINK_LIBRARIES m /usr/lib/libfx.so)\n"
              "target_link_libraries(fx_low PRIVATE fx_local)\n"
              "add_subdirectory(sub)\n" +
                  lowLinks);
    writeText(src + "/low/sub/CMakeLists.txt", "fx_library(fx_lowsub)\ntarget_link_libraries(fx_lowsub PRIVATE fx_local)\n");
    writeText(src + "/mid/CMakeLists.txt",
              "fx_library(fx_mid)\nfx_library(fx_mid2)\n"
              "add_library(fx_midmodule MODULE ${CMAKE_BINARY_DIR}/empty.c)\n"
              "target_link_libraries(fx_midmodule PRIVATE fx_mid fx_low)\n");
    writeText(src + "/side1/CMakeLists.txt", "fx_library(fx_side1)\n");
    writeText(src + "/side2/CMakeLists.txt", "fx_library(fx_side2)\n");
    writeText(src + "/top/CMakeLists.txt", "fx_library(fx_top)\n");
    writeText(src + "/stray/CMakeLists.txt", stray);
    return commandStatus("'" VIREMO_CMAKE_COMMAND "' -G '" VIREMO_CMAKE_GENERATOR "' -S '" + src + "' -B '" + dir +
                             "/build' 2>&1",
                         output);
}

TEST(LibraryMap, DownwardLinksConfigure)
{
    std::string output;
    EXPECT_EQ(configureFixture(tempPath("librarymap_clean"), "", "", "", &output), 0) << output;
    EXPECT_EQ(output.find("break the map"), std::string::npos) << output;
}

TEST(LibraryMap, EveryForbiddenLinkStopsTheConfigureAndIsNamed)
{
    std::string output;
    const int status = configureFixture(
        tempPath("librarymap_broken"),
        "target_link_libraries(fx_side1 PUBLIC fx_side2)\n"
        "target_link_libraries(fx_low PRIVATE fx_mid Qt5::OpenGL)\n"
        "target_link_libraries(fx_lowsub PUBLIC \"$<$<CONFIG:Debug>:fx_top>\")\n"
        // Routed up through a library of the bottom level, reached by an alias.
        "target_link_libraries(fx_base INTERFACE fx_side2)\n"
        // Routed up through an outside library.
        "set_property(TARGET ext::route PROPERTY INTERFACE_LINK_LIBRARIES fx_top)\n"
        "target_link_libraries(fx_mid2 PRIVATE ext::route)\n"
        // A module.
        "target_link_libraries(fx_midmodule PRIVATE fx_side1)\n"
        // A name that is no target, such as a misspelt one.
        "target_link_libraries(fx_side2 PRIVATE fx_sidee1)\n"
        // A project library named as a flag beside its folder, as its file,
        // and as the file of a generator expression.
        "target_link_directories(fx_side2 PRIVATE ${CMAKE_BINARY_DIR}/top)\n"
        "target_link_libraries(fx_side2 PRIVATE -lfx_top)\n"
        "target_link_libraries(fx_mid2 PRIVATE ${CMAKE_BINARY_DIR}/side2/libfx_side2.a)\n"
        "target_link_libraries(fx_side1 PRIVATE \"$<TARGET_FILE:fx_top>\")\n"
        // Words of a generator expression that name nothing, and a file of
        // the project's that no library makes.
        "target_link_libraries(fx_mid2 PRIVATE \"$<$<CONFIG:Release>:fx_nosuch>\")\n"
        "target_link_libraries(fx_side1 PRIVATE \"$<LINK_ONLY:-lfx_gone>\" ${CMAKE_BINARY_DIR}/libfx_made.a)\n",
        // Routed up through the folder's own imported target, which the top
        // folder does not see.
        "set_property(TARGET fx_local APPEND PROPERTY INTERFACE_LINK_LIBRARIES fx_top)\n",
        // A library in a folder the map leaves out.
        "fx_library(fx_stray)\n",
        &output);
    EXPECT_NE(status, 0) << output;
    const char *const named[] = {
        "fx_side1 (side1/) links fx_side2 (side2/) sideways",
        // A private link of a static library, and one in a subfolder.
        "fx_low (low/) links fx_mid (mid/) upward",
        // Only under one configuration, still a link.
        "fx_lowsub (low/) links fx_top (top/) upward",
        "fx_base (base/) links fx_side2 (side2/) upward",
        "fx_mid2 (mid/) links fx_top (top/) upward",
        "fx_midmodule (mid/) links fx_side1 (side1/) upward",
        "fx_side2 (side2/) links fx_sidee1, which is neither a target nor a system library",
        "fx_side2 (side2/) links fx_top (top/) upward",
        "fx_mid2 (mid/) links fx_side2 (side2/) upward",
        "fx_side1 (side1/) links fx_top (top/) upward",
        "fx_mid2 (mid/) links fx_nosuch, which is neither a target nor a system library",
        "fx_side1 (side1/) links -lfx_gone, which is neither a target nor a system library",
        "libfx_made.a, which is neither a target nor a system library",
        "fx_low (low/) links fx_top (top/) upward",
        "fx_stray (stray/) lies in no folder of the map",
        "fx_mid is to link no widgets, but reaches them: fx_mid -> fx_low -> Qt5::OpenGL -> Qt5::Widgets",
    };
    for (const char *fault : named)
        EXPECT_NE(output.find(fault), std::string::npos) << fault << "\n" << output;
    // The allowed links beside them are not reported.
    for (const char *allowed : {"fx_mid (mid/) links", "fx_mid2 (mid/) links fx_mid", "fx_top (top/) links",
                                "fx_side1 (side1/) links fx_low", "fx_low (low/) links fx_base",
                                "fx_midmodule (mid/) links fx_low", "fx_lowsub (low/) links fx_local", " links m,",
                                "libfx.so", "pthread", "fx_nowhere"})
        EXPECT_EQ(output.find(allowed), std::string::npos) << allowed << "\n" << output;
}

} // namespace
