// Entry point of Obpack: the command line, the mode's walk, the totals line, and the one place
// where failures are caught.
#include <windows.h>

#include <cstdio>
#include <new>
#include <string>

#include "packer/walker.h"

// Arguments are taken as the runtime splits them; no wildcard expansion.
extern "C" {
int _dowildcard = 0;
}

namespace {

// The process must never end with the platform's "still running" status.
constexpr int kExitAfterRun = 0;
constexpr int kExitAfterUsageOrFailure = 1;

void PrintUsage() {
    std::printf("Cyba zadani, syntax pro kompresi:\n");
    std::printf("    Obpack -c dir\n\n");
    std::printf("pro dekompresi:\n");
    std::printf("    Obpack -d dir\n\n");
    std::printf("pro dekompresi s originalnimy nazvy:\n");
    std::printf("    Obpack -e dir\n");
}

// Folds the mode word with the ANSI code page's case rules.
std::string LowerModeWord(const char* word) {
    std::string lowered = word;
    if (!lowered.empty())
        CharLowerBuffA(lowered.data(), static_cast<DWORD>(lowered.size()));
    return lowered;
}

void RunMode(const std::string& mode, const std::string& folder) {
    if (mode == "-d") {
        std::printf("Dekomprese\n");
        CUnpackWalker walker;
        walker.Walk(folder.c_str());
        std::printf("Celkovy pocet souboru %i, z toho %i bylo nutno dekomprimovat.\n",
                    walker.m_nFiles, walker.m_nDone);
    } else if (mode == "-c") {
        std::printf("Komprese\n");
        CPackWalker walker;
        walker.Walk(folder.c_str());
        std::printf("Celkovy pocet souboru %i, z toho %i bylo nutno komprimovat.\n",
                    walker.m_nFiles, walker.m_nDone);
    } else {
        CExtractWalker walker;
        walker.m_strTargetDir = folder;
        if (folder.empty() || folder.back() != '\\')
            walker.m_strTargetDir += '\\';
        walker.Walk(folder.c_str());
        std::printf("Celkovy pocet souboru %i, z toho %i bylo vyjmuto.\n", walker.m_nFiles,
                    walker.m_nDone);
    }
}

} // namespace

int main(int argc, char** argv) {
    // Unbuffered, so that every line printed before a failure reaches the console.
    std::setvbuf(stdout, nullptr, _IONBF, 0);

    std::string mode;
    if (argc > 1)
        mode = LowerModeWord(argv[1]);
    if (argc < 3) {
        PrintUsage();
        return kExitAfterUsageOrFailure;
    }
    std::string folder = argv[2];
    if (mode != "-d" && mode != "-c" && mode != "-e") {
        PrintUsage();
        return kExitAfterUsageOrFailure;
    }

    try {
        RunMode(mode, folder);
    } catch (const CException&) {
        // The failing action has printed what there is to say; the run just ends.
        return kExitAfterUsageOrFailure;
    } catch (const std::bad_alloc&) {
        return kExitAfterUsageOrFailure;
    }
    return kExitAfterRun;
}
