// Codec benchmark: compressed size and speed of implode and explode next to zlib and libdeflate,
// measured in one run on the same files. Every round trip is checked while it is timed.
//
//   codec_bench [--runs N] FILE_OR_FOLDER...
#include "codec/codec.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// One input file: the bytes are loaded whole, and the name is the file name without its folder,
// used in table rows and failure messages.
struct Sample {
    std::string name;
    Bytes data;
};

// In-memory callbacks: the input is handed out as asked, the output appended.
struct Memory {
    // `input` and `output` belong to the caller; `position` is the next unread offset and never
    // passes input->size().
    const Bytes* input;
    std::size_t position;
    Bytes* output;
};

// Copies min(*size, bytes left) and leaves *size untouched. For a 5000-byte input and 4096-byte
// requests it returns 4096, then 904, then 0, and the codec takes 0 as the end of the input.
unsigned ReadMemory(char* buffer, unsigned* size, void* context) {
    Memory& m = *static_cast<Memory*>(context);
    const std::size_t count = std::min<std::size_t>(*size, m.input->size() - m.position);
    std::memcpy(buffer, m.input->data() + m.position, count);
    m.position += count;
    return static_cast<unsigned>(count);
}

// Takes every byte offered, as the write callback must; the output vector grows as needed.
void WriteMemory(char* buffer, unsigned* size, void* context) {
    Memory& m = *static_cast<Memory*>(context);
    m.output->insert(m.output->end(), buffer, buffer + *size);
}

// Exits at once with status 1, so callers never continue after it and nothing is freed.
void Fail(const std::string& what) {
    std::fprintf(stderr, "codec_bench: %s\n", what.c_str());
    std::exit(1);
}

// A folder contributes every regular file beneath it, sorted by path so that the order is the same
// from run to run; any other path is loaded as a file. A path that does not exist is not a
// directory, so it reaches load and fails there.
std::vector<Sample> LoadSamples(const std::vector<std::string>& paths) {
    std::vector<Sample> samples;
    auto load = [&](const std::filesystem::path& path) {
        std::ifstream file(path, std::ios::binary);
        if (!file) Fail("cannot read " + path.string());
        // Two files with the same name in different folders show the same name.
        samples.push_back({path.filename().string(),
                           Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>())});
    };
    for (const std::string& path : paths) {
        if (std::filesystem::is_directory(path)) {
            std::vector<std::filesystem::path> files;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
                if (entry.is_regular_file()) files.push_back(entry.path());
            std::sort(files.begin(), files.end());
            for (const auto& file : files) load(file);
        } else {
            load(path);
        }
    }
    return samples;
}

// Times each operation `runs` times, taking turns so that a busy moment of the machine hurts
// all of them alike; returns the best time of each, in seconds.
std::vector<double> BestTimes(int runs, const std::vector<std::function<void()>>& operations) {
    // The start value is above any real time, so the first run always replaces it; main keeps runs
    // at 1 or more.
    std::vector<double> best(operations.size(), 1e30);
    for (int run = 0; run < runs; ++run) {
        for (std::size_t i = 0; i < operations.size(); ++i) {
            const auto start = std::chrono::steady_clock::now();
            // With 5 runs and six operations this makes 30 calls, in the order 0..5, 0..5 and so
            // on.
            operations[i]();
            const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
            best[i] = std::min(best[i], elapsed.count());
        }
    }
    return best;
}

// One stream per sample per codec. zlib1 is only timed; it is never decoded or shown.
struct Streams {
    std::vector<Bytes> imploded, zlib1, zlib6, zlib9;
};

// The reservation is a guess (4000 bytes reserves 5064), and the vector grows past it if needed.
// type and dictionarySize are local copies because implode takes pointers.
Bytes Implode(const Bytes& data, unsigned type, unsigned dictionarySize, std::vector<char>& work) {
    Bytes out;
    out.reserve(data.size() + data.size() / 4 + 64);
    Memory memory{&data, 0, &out};
    if (implode(ReadMemory, WriteMemory, work.data(), &memory, &type, &dictionarySize) != CODEC_SUCCESS)
        Fail("implode failed");
    return out;
}

// Decodes into `out`, whose memory is reused from call to call as the inflate runs reuse theirs.
void Explode(const Bytes& stream, Bytes& out, std::vector<char>& work) {
    // clear keeps the capacity, so after the first run decoding appends without reallocating.
    out.clear();
    Memory memory{&stream, 0, &out};
    if (explode(ReadMemory, WriteMemory, work.data(), &memory) != CODEC_SUCCESS) Fail("explode failed");
}

Bytes ZlibCompress(const Bytes& data, int level) {
    // compressBound is zlib's worst case; compress2 lowers size to the real length, and resize
    // trims to it.
    uLongf size = compressBound(data.size());
    Bytes out(size);
    if (compress2(out.data(), &size, data.data(), data.size(), level) != Z_OK) Fail("zlib failed");
    out.resize(size);
    return out;
}

// An empty file shows 0% instead of dividing by zero; 250 of 1000 gives 25.0.
double Percent(std::size_t part, std::size_t whole) { return whole ? 100.0 * part / whole : 0.0; }
// Decimal megabytes: 10,000,000 bytes in 0.5 s gives 20.0.
double MBps(std::size_t bytes, double seconds) { return bytes / seconds / 1e6; }

void RunSetting(const std::vector<Sample>& samples, unsigned type, unsigned dictionarySize, int runs) {
    // Allocated once per setting and reused by every implode and explode call.
    std::vector<char> implodeWork(IMPLODE_WORK_AREA_SIZE), explodeWork(EXPLODE_WORK_AREA_SIZE);
    std::size_t total = 0;
    for (const Sample& s : samples) total += s.data.size();
    Streams streams;
    streams.imploded.resize(samples.size());
    streams.zlib1.resize(samples.size());
    streams.zlib6.resize(samples.size());
    streams.zlib9.resize(samples.size());

    // One decompressor serves every libdeflate run and is freed after timing.
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    Bytes scratch, exploded;
    // Each run overwrites the streams, so the sizes printed come from the last run.
    auto implodeAll = [&] {
        for (std::size_t i = 0; i < samples.size(); ++i)
            streams.imploded[i] = Implode(samples[i].data, type, dictionarySize, implodeWork);
    };
    auto explodeAll = [&] {
        for (std::size_t i = 0; i < samples.size(); ++i) {
            Explode(streams.imploded[i], exploded, explodeWork);
            // The comparison sits inside the timed call, as it does for inflate and libdeflate, so
            // all three decoders pay the same checking cost.
            if (exploded != samples[i].data) Fail("round trip differs: " + samples[i].name);
        }
    };
    auto zlibAll = [&](std::vector<Bytes>& out, int level) {
        for (std::size_t i = 0; i < samples.size(); ++i) out[i] = ZlibCompress(samples[i].data, level);
    };
    auto inflateAll = [&] {
        for (std::size_t i = 0; i < samples.size(); ++i) {
            // The buffer is exactly the original size, so a stream that decodes to more bytes
            // makes uncompress fail, and this reports it.
            scratch.resize(samples[i].data.size());
            uLongf size = scratch.size();
            if (uncompress(scratch.data(), &size, streams.zlib6[i].data(), streams.zlib6[i].size()) != Z_OK ||
                scratch != samples[i].data)
                Fail("inflate differs: " + samples[i].name);
        }
    };
    auto libdeflateAll = [&] {
        for (std::size_t i = 0; i < samples.size(); ++i) {
            scratch.resize(samples[i].data.size());
            // With a null actual-size pointer, libdeflate succeeds only when the output fills the
            // buffer exactly, so a length mismatch is caught here as well.
            if (libdeflate_zlib_decompress(decompressor, streams.zlib6[i].data(), streams.zlib6[i].size(),
                                           scratch.data(), scratch.size(), nullptr) != LIBDEFLATE_SUCCESS ||
                scratch != samples[i].data)
                Fail("libdeflate differs: " + samples[i].name);
        }
    };
    // Streams to decode first; then every operation is timed in turns.
    implodeAll();
    // explodeAll, inflateAll and libdeflateAll decode the imploded and zlib-6 streams, so those
    // must exist before the first timed turn. zlib-9 is built once, only for its size column.
    zlibAll(streams.zlib6, 6);
    zlibAll(streams.zlib9, 9);
    // The order of this list fixes the indices read below.
    const std::vector<double> times = BestTimes(
        runs, {implodeAll, [&] { zlibAll(streams.zlib1, 1); }, [&] { zlibAll(streams.zlib6, 6); },
               explodeAll, inflateAll, libdeflateAll});
    const double implodeTime = times[0], zlib1Time = times[1], zlib6Time = times[2],
                 explodeTime = times[3], inflateTime = times[4], libdeflateTime = times[5];
    libdeflate_free_decompressor(decompressor);

    std::printf("\n%s type, %u-byte dictionary\n", type == CODEC_TYPE_ASCII ? "ASCII" : "binary",
                dictionarySize);
    std::printf("%-16s %10s %10s %8s %8s %8s\n", "file", "size", "implode", "implode%", "zlib-6%",
                "zlib-9%");
    std::size_t sumImplode = 0, sum6 = 0, sum9 = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const std::size_t size = samples[i].data.size();
        // Each percentage is compressed size over original size, so lower means smaller output.
        std::printf("%-16s %10zu %10zu %7.2f%% %7.2f%% %7.2f%%\n", samples[i].name.c_str(), size,
                    streams.imploded[i].size(), Percent(streams.imploded[i].size(), size),
                    Percent(streams.zlib6[i].size(), size), Percent(streams.zlib9[i].size(), size));
        sumImplode += streams.imploded[i].size();
        sum6 += streams.zlib6[i].size();
        sum9 += streams.zlib9[i].size();
    }
    // The total row divides summed sizes, which weights it by file size. Files of 1000 and 9000
    // bytes that compress to 500 and 900 give 14.00%, not the 30% average of their rows.
    std::printf("%-16s %10zu %10zu %7.2f%% %7.2f%% %7.2f%%\n", "total", total, sumImplode,
                Percent(sumImplode, total), Percent(sum6, total), Percent(sum9, total));
    // A ratio above 1 means implode is faster than zlib-6. Decompression speed is also measured
    // against the original size, the bytes each decoder produces.
    std::printf("compress MB/s of input:    implode %7.1f   zlib-1 %7.1f   zlib-6 %7.1f   (implode/zlib-6 %.2fx)\n",
                MBps(total, implodeTime), MBps(total, zlib1Time), MBps(total, zlib6Time),
                zlib6Time / implodeTime);
    std::printf("decompress MB/s of output: explode %7.1f   inflate %6.1f   libdeflate %6.1f   (explode/inflate %.2fx)\n",
                MBps(total, explodeTime), MBps(total, inflateTime), MBps(total, libdeflateTime),
                inflateTime / explodeTime);
}

} // namespace

int main(int argc, char** argv) {
    int runs = 5;
    std::vector<std::string> paths;
    // "--runs" without a following argument is taken as a path. A value that is not a number gives
    // 0 from atoi and is raised to 1.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else
            paths.push_back(argv[i]);
    }
    // Usage errors exit with 2, which sets them apart from the 1 that Fail uses.
    if (paths.empty()) {
        std::fprintf(stderr, "usage: codec_bench [--runs N] FILE_OR_FOLDER...\n");
        return 2;
    }
    const std::vector<Sample> samples = LoadSamples(paths);
    std::printf("%zu files; times are the best of %d runs\n", samples.size(), runs);
    // The samples are loaded once and shared by both settings: binary with a 1024-byte dictionary,
    // then ASCII with 4096.
    RunSetting(samples, CODEC_TYPE_BINARY, 1024, runs);
    RunSetting(samples, CODEC_TYPE_ASCII, 4096, runs);
    return 0;
}
