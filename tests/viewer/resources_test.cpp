// The resources inside Lumera.exe: icon 101, the menu, the manifest and the version record.
#include "viewer_test_support.h"

#include <winver.h>

#include <cstring>

using namespace viewer_test;

namespace {

// The viewer is loaded as a data file, so its resources can be read without running it.
class LumeraResources : public ::testing::Test {
  protected:
    void SetUp() override {
        m_path = WindowsPath(LUMERA_TEST_VIEWER);
        m_module = LoadLibraryExA(m_path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(m_module, nullptr);
    }
    void TearDown() override { FreeLibrary(m_module); }

    // Gives "" when the resource is missing. Otherwise the bytes are copied out of the loaded
    // image before FreeLibrary releases it in TearDown.
    std::string Resource(LPCSTR name, LPCSTR type) {
        HRSRC found = FindResourceA(m_module, name, type);
        if (found == nullptr)
            return {};
        auto* data = static_cast<const char*>(LockResource(LoadResource(m_module, found)));
        return std::string(data, SizeofResource(m_module, found));
    }

    std::string m_path;
    HMODULE m_module = nullptr;
};

TEST_F(LumeraResources, IconIsOne32By32ImageOf24Bits) {
    // A group icon starts with a 6-byte header (reserved word, type, count), followed by one
    // 14-byte entry per image, so 20 bytes mean exactly one image.
    std::string group = Resource(MAKEINTRESOURCEA(101), MAKEINTRESOURCEA(14)); // RT_GROUP_ICON
    ASSERT_EQ(group.size(), 6u + 14u);
    // Reads the little-endian 16-bit word at the given offset.
    auto word = [&](std::size_t at) {
        return (unsigned char)group[at] | (unsigned char)group[at + 1] << 8;
    };
    EXPECT_EQ(word(2), 1); // icon
    EXPECT_EQ(word(4), 1); // one image
    // In the entry at offset 6, bytes 0 and 1 are the width and height, offset 6 holds the bit
    // count and offset 12 the resource ID of the image.
    EXPECT_EQ((unsigned char)group[6], 32);
    EXPECT_EQ((unsigned char)group[7], 32);
    EXPECT_EQ(word(6 + 6), 24);
    // The image itself: a 32x32 bitmap (height doubled for the mask) of 24 bits per pixel.
    std::string image = Resource(MAKEINTRESOURCEA(word(6 + 12)), MAKEINTRESOURCEA(3)); // RT_ICON
    ASSERT_GE(image.size(), 40u);
    BITMAPINFOHEADER header;
    // An icon image begins with a 40-byte BITMAPINFOHEADER, hence the size check before the copy.
    std::memcpy(&header, image.data(), sizeof header);
    EXPECT_EQ(header.biWidth, 32);
    EXPECT_EQ(header.biHeight, 64);
    EXPECT_EQ(header.biBitCount, 24);
}

TEST_F(LumeraResources, PopupMenuHoldsTheTwoCommands) {
    // The menu is a bar with one popup. Its commands 10 and 11 are what the retrieval tests pick
    // by positions 0 and 1, and 11 brings up the save dialog.
    HMENU menu = LoadMenuA(m_module, "PopupMenu");
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(GetMenuItemCount(menu), 1);
    char text[64];
    GetMenuStringA(menu, 0, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "Dummy Popup");
    HMENU popup = GetSubMenu(menu, 0);
    ASSERT_EQ(GetMenuItemCount(popup), 2);
    EXPECT_EQ(GetMenuItemID(popup, 0), 10u);
    GetMenuStringA(popup, 0, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "Otev\xF8\xEDt v programu");
    EXPECT_EQ(GetMenuItemID(popup, 1), 11u);
    GetMenuStringA(popup, 1, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "Ulo\x9E"
                       "it jako");
    DestroyMenu(menu);
}

TEST_F(LumeraResources, ManifestDeclaresNoCommonControlsDependency) {
    // Manifest ID 1 of type 24 is the one the loader reads for an executable.
    std::string manifest = Resource(MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24)); // RT_MANIFEST
    ASSERT_NE(manifest.find("<assembly"), std::string::npos);
    EXPECT_EQ(manifest.find("<dependency"), std::string::npos);
    EXPECT_EQ(manifest.find("Microsoft.Windows.Common-Controls"), std::string::npos);
}

TEST_F(LumeraResources, VersionRecordIs4_2_0_5InCzech) {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(m_path.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::string data(size, '\0');
    ASSERT_TRUE(GetFileVersionInfoA(m_path.c_str(), 0, size, data.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    // Each half keeps its higher part in the upper word, so 0x00040002 and 0x00000005 give
    // 4.2.0.5.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00040002u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00000005u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00040002u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00000005u);
    WORD* translation = nullptr;
    ASSERT_TRUE(VerQueryValueA(data.data(), "\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translation), &length));
    // Four bytes hold exactly one language and code-page pair.
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(translation[0], 0x0405);
    EXPECT_EQ(translation[1], 1250);
    struct {
        const char* name;
        const char* value;
    } strings[] = {
        {"ProductName", "Kelvana"}, {"FileVersion", "4.02.05"}, {"ProductVersion", "4.02.05"}};
    for (auto& s : strings) {
        SCOPED_TRACE(s.name);
        char* value = nullptr;
        // The string table key is the language and the code page in hex: 0x0405 and 1250 = 0x4E2
        // give "040504E2".
        std::string query = std::string("\\StringFileInfo\\040504E2\\") + s.name;
        ASSERT_TRUE(
            VerQueryValueA(data.data(), query.c_str(), reinterpret_cast<void**>(&value), &length));
        EXPECT_STREQ(value, s.value);
    }
}

} // namespace
