// Novenar.exe's resources, read back as Windows reads them: its manifest, its icon and its version
// information.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

// The first call has no buffer and only returns the number of UTF-8 bytes, the second fills a
// string of that size. The length is passed explicitly, so no terminating null ends up in the
// result.
std::string Narrow(const std::wstring& text)
{
    std::string narrow(WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), static_cast<int>(narrow.size()),
                        nullptr, nullptr);
    return narrow;
}

class ResourcesTest : public ::testing::Test {
protected:
    HMODULE Program = nullptr;

    void SetUp() override
    {
        // Mapped for its resources only: none of the program's code runs and the DLLs it imports
        // are not loaded.
        Program = LoadLibraryExA(NOVENAR_EXE, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(Program, nullptr) << NOVENAR_EXE << ": error " << GetLastError();
    }

    void TearDown() override
    {
        // gtest calls TearDown even when the assertion in SetUp has failed, so Program can still
        // be null here.
        if (Program)
            FreeLibrary(Program);
    }

    // The bytes of one resource; empty when it is missing.
    std::string Resource(LPCWSTR type, LPCWSTR name) const
    {
        // The API takes the name before the type, the reverse of this method's parameters.
        HRSRC found = FindResourceW(Program, name, type);
        HGLOBAL loaded = found ? LoadResource(Program, found) : nullptr;
        const void* bytes = loaded ? LockResource(loaded) : nullptr;
        // Copied by size because a resource may hold zero bytes; the copy does not depend on the
        // module staying loaded.
        return bytes ? std::string(static_cast<const char*>(bytes), SizeofResource(Program, found)) : std::string();
    }
};

TEST_F(ResourcesTest, ManifestDeclaresWindows10And11LongPathsAndPerMonitorDpiV2)
{
    const std::string manifest = Resource(MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1));  // RT_MANIFEST, the process's
    ASSERT_FALSE(manifest.empty()) << "no manifest";
    // Matched as exact text, not parsed as XML, so other spacing or quotes would fail. The last
    // three begin at the closing bracket of the opening tag, which leaves its attributes free.
    const char* declarations[] = {
        "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>",  // Windows 10 and 11
        ">true</longPathAware>",
        ">PerMonitorV2</dpiAwareness>",
        ">true/pm</dpiAware>",  // what Windows before 10 1607 reads instead
    };
    for (const char* declaration : declarations)
        EXPECT_NE(manifest.find(declaration), std::string::npos) << declaration << " missing from\n" << manifest;
}

TEST_F(ResourcesTest, IconHasEverySizeIn32BitColour)
{
#pragma pack(push, 2)
    // Packed to 2 bytes to match the stored layout of 14 bytes. Default alignment would pad it to
    // 16 and break both the size check and the indexing below.
    struct Entry {
        BYTE Width, Height, Colours, Reserved;
        WORD Planes, BitCount;
        DWORD Bytes;
        WORD Id;
    };
#pragma pack(pop)
    const std::string group = Resource(MAKEINTRESOURCEW(14), L"IDI_ICON1");  // RT_GROUP_ICON
    ASSERT_GE(group.size(), 6u) << "no icon";
    const WORD count = *reinterpret_cast<const WORD*>(group.data() + 4);
    // Keeps the loop inside the data: 8 images, for instance, need 6 + 8 * 14 = 118 bytes.
    ASSERT_EQ(group.size(), 6 + count * sizeof(Entry));

    std::set<int> sizes;
    for (WORD i = 0; i < count; ++i) {
        const Entry& entry = reinterpret_cast<const Entry*>(group.data() + 6)[i];
        // The width is one byte, which cannot hold 256, so 0 stands for it.
        const int size = entry.Width == 0 ? 256 : entry.Width;
        sizes.insert(size);
        EXPECT_EQ(entry.BitCount, 32) << size << " px";
        // Windows makes the picture itself from the image, a bitmap or a PNG.
        std::string image = Resource(MAKEINTRESOURCEW(3), MAKEINTRESOURCEW(entry.Id));  // RT_ICON
        ASSERT_EQ(image.size(), entry.Bytes) << size << " px";
        HICON icon = CreateIconFromResourceEx(reinterpret_cast<PBYTE>(image.data()), static_cast<DWORD>(image.size()),
                                              TRUE, 0x00030000, size, size, LR_DEFAULTCOLOR);
        ASSERT_NE(icon, nullptr) << size << " px";
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP picture{};
        GetObjectW(info.hbmColor, sizeof picture, &picture);
        EXPECT_EQ(picture.bmWidth, size);
        EXPECT_EQ(picture.bmHeight, size);
        // GetIconInfo creates both bitmaps for the caller, and DestroyIcon does not free them.
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    }
    // Comparing whole sets catches an extra size as well as a missing one, but not a size that
    // appears twice.
    EXPECT_EQ(sizes, (std::set<int>{16, 20, 24, 32, 40, 48, 64, 256}));
}

TEST_F(ResourcesTest, VersionInformationCarriesTheVersionAndTheCopyright)
{
    const DWORD size = GetFileVersionInfoSizeA(NOVENAR_EXE, nullptr);
    ASSERT_GT(size, 0u) << "no version information";
    std::vector<char> data(size);
    ASSERT_TRUE(GetFileVersionInfoA(NOVENAR_EXE, 0, size, data.data()));

    // The version in four numbers, the missing ones 0.
    WORD expected[4] = {};
    const std::string version = NOVENAR_PROJECT_VERSION;
    // For "1.2" the first pass reads 1 and moves start to 2; the second finds no dot, reads 2 up
    // to the end and sets start to 4, past the length of 3, which ends the loop.
    for (size_t part = 0, start = 0; part < 4 && start <= version.size(); ++part) {
        const size_t end = std::min(version.find('.', start), version.size());
        expected[part] = static_cast<WORD>(std::stoi(version.substr(start, end - start)));
        start = end + 1;
    }
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The pointer returned leads into data, so data must outlive it and nothing is freed.
    ASSERT_TRUE(VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    // MAKELONG takes the low word first: 1.2 becomes 0x00010002.
    for (const DWORD numbers : {fixed->dwFileVersionMS, fixed->dwProductVersionMS})
        EXPECT_EQ(numbers, static_cast<DWORD>(MAKELONG(expected[1], expected[0])));
    for (const DWORD numbers : {fixed->dwFileVersionLS, fixed->dwProductVersionLS})
        EXPECT_EQ(numbers, static_cast<DWORD>(MAKELONG(expected[3], expected[2])));

    // A missing string comes back as a marker, so the comparison fails with a readable message
    // instead of reading through null.
    auto text = [&data](const wchar_t* name) {
        wchar_t* value = nullptr;
        UINT characters = 0;
        const std::wstring path = std::wstring(L"\\StringFileInfo\\041904E3\\") + name;
        if (!VerQueryValueW(data.data(), path.c_str(), reinterpret_cast<void**>(&value), &characters) || !value)
            return std::wstring(L"<missing>");
        return std::wstring(value);
    };
    EXPECT_EQ(Narrow(text(L"FileVersion")), version);
    EXPECT_EQ(Narrow(text(L"ProductVersion")), version);
    // The copyright as the licence statement gives it, less the address.
    std::string holder = NOVENAR_COPYRIGHT;
    // Without " <" find returns npos, and substr keeps the whole text.
    holder = holder.substr(0, holder.find(" <"));
    EXPECT_EQ(Narrow(text(L"LegalCopyright")), "Copyright © " + holder);
}

}  // namespace
