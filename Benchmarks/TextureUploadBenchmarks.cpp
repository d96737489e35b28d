// 32 streamed textures of 1024 x 1024 RGBA32 (4 MB each, one resource file) uploaded through the
// asynchronous upload manager on the OpenGL ES 3 device, headless on Mesa: frames of 2 ms slices
// with a 16 MB ring until every request is done, reads on the file reader's thread. The peer
// reads each texture with pread and hands it to glTexImage2D in a bare loop on the same context.
// Both end with glFinish. Reported: total time for the 32 textures and the frames it took.
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Textures/AsyncUploadManager.h"

#include "Benchmarks/Common/HeadlessGLES.h"
#include "Benchmarks/Common/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace textureuploadbenchmarks_detail
{
// Both benchmarks load the same 32 images from one temporary file that SetUp writes before the
// run, and AfterRun removes it. Ours queues all requests and then runs upload frames until the
// last is done, while the peer reads and uploads one texture after another. They share the device
// held in s_Setup, which stays null unless the whole of SetUp succeeded; in that case each
// benchmark skips itself. Deleting the textures is kept out of both times.
constexpr int kTextures = 32;
constexpr int kSide = 1024;
constexpr size_t kBytes = size_t(kSide) * kSide * 4;

struct Setup
{
    GfxDeviceGLES* device = nullptr;
    std::string path;
};
Setup* s_Setup = nullptr;

bool SetUp()
{
    GfxDeviceGLES* device = CreateHeadlessGLES3Device();
    if (device == nullptr)
        return false;
    // A writable array, because mkstemp replaces the X characters in place with the name it chose.
    char name[] = "/tmp/orvex-upload-bench-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0)
        return false;
    std::vector<uint8_t> image(kBytes);
    for (int t = 0; t < kTextures; ++t)
    {
        // The value wraps to a byte, and adding t makes each image differ: byte 40 is 24 in
        // texture 0 and 27 in texture 3.
        for (size_t i = 0; i < kBytes; ++i)
            image[i] = static_cast<uint8_t>(i * 7 + t);
        if (write(fd, image.data(), kBytes) != ssize_t(kBytes))
            return false;
    }
    close(fd);
    // Comes after the device is created and before a benchmark asks for the upload manager.
    InstallAsyncUploadDeviceServices();
    s_Setup = new Setup{ device, name };
    return true;
}

void BM_UploadTextures_ours(benchmark::State& state)
{
    if (s_Setup == nullptr)
    {
        state.SkipWithError("no OpenGL ES 3 device");
        return;
    }
    GfxDeviceGLES& device = *s_Setup->device;
    AsyncUploadManager& manager = *GetAsyncUploadManager();
    int64_t frames = 0;
    for (auto _ : state)
    {
        std::vector<AsyncUploadRequest*> requests;
        std::vector<uint32_t> sequences;
        for (int t = 0; t < kTextures; ++t)
        {
            AsyncUploadRequest* r = manager.AllocateRequest(0, 0);
            r->textureID = device.CreateTextureID();
            r->format = kTexFormatRGBA32;
            // The request holds a pointer into s_Setup's string, so that string must stay
            // unchanged while requests are pending.
            r->path = s_Setup->path.c_str();
            // Images lie back to back in the file. The last one starts at 31 x 4,194,304 =
            // 130,023,424, well within 32 bits.
            r->offset = static_cast<uint32_t>(t * kBytes);
            r->width = r->height = kSide;
            r->dataSize = kBytes;
            r->flags = 1u | (uint32_t(kTexDim2D) << 14) | (1u << 22); // one mip, bilinear
            requests.push_back(r);
            sequences.push_back(manager.QueueRequest(r));
        }
        // The ids are copied out before any upload runs, so the deletion below need not read
        // requests that are already done.
        std::vector<TextureID> textures;
        for (AsyncUploadRequest* r : requests)
            textures.push_back(r->textureID);
        for (int t = 0; t < kTextures;)
        {
            device.RunAsyncUploads(2, 16, 0);
            ++frames;
            // t counts the finished requests from the front. If 0, 1 and 3 are done it stops at 2,
            // and once 2 is done it moves on to 4. The frame loop therefore ends only when all 32
            // are done, in whatever order they finish.
            while (t < kTextures && manager.IsRequestDone(requests[t], sequences[t]))
                ++t;
        }
        // Waits for the GL work inside the timed part, so that queued uploads count.
        device.GetGL().gl.glFinish();
        state.PauseTiming();
        for (TextureID id : textures)
            device.DeleteTexture(id);
        device.RunAsyncUploads(2, 16, 0); // gives the idle ring back
        state.ResumeTiming();
    }
    // The average for one iteration: 120 frames over 4 iterations report 30. The extra call made
    // while timing is paused is not counted.
    state.counters["frames"] = benchmark::Counter(double(frames) / double(state.iterations()));
}
// Real time is measured because the file reads happen on another thread, whose work this thread's
// CPU time would miss. It also adds "/real_time" to the name, which PrintRatios has to include.
BENCHMARK(BM_UploadTextures_ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UploadTextures_peer(benchmark::State& state)
{
    if (s_Setup == nullptr)
    {
        state.SkipWithError("no OpenGL ES 3 device");
        return;
    }
    const GLFunctionsGLES& gl = s_Setup->device->GetGL().gl;
    // One buffer serves all textures, since glTexImage2D has taken its copy of the pixels by the
    // time it returns.
    std::vector<uint8_t> buffer(kBytes);
    const int fd = open(s_Setup->path.c_str(), O_RDONLY);
    for (auto _ : state)
    {
        GLuint names[kTextures];
        gl.glGenTextures(kTextures, names);
        for (int t = 0; t < kTextures; ++t)
        {
            // The offset is given with each read, so every iteration can start again at texture 0
            // without seeking. The factors are widened to off_t before they are multiplied.
            if (pread(fd, buffer.data(), kBytes, off_t(t) * off_t(kBytes)) != ssize_t(kBytes))
                state.SkipWithError("short read");
            gl.glBindTexture(GL_TEXTURE_2D, names[t]);
            gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, buffer.data());
        }
        gl.glFinish();
        state.PauseTiming();
        gl.glDeleteTextures(kTextures, names);
        state.ResumeTiming();
    }
    close(fd);
}
BENCHMARK(BM_UploadTextures_peer)->Unit(benchmark::kMillisecond)->UseRealTime();

void PrintRatios(const RatioReporter& reporter)
{
    const double ours = reporter.Time("BM_UploadTextures_ours/real_time");
    const double peer = reporter.Time("BM_UploadTextures_peer/real_time");
    if (ours <= 0 || peer <= 0)
        return;
    std::printf("\nour time / peer time (below 1 is faster):\n");
    std::printf("%-28s %8.2f  (%.1f ms for 32 textures of 4 MB in %.0f frames of 2 ms slices, target within 1.3; pread and glTexImage2D %.1f ms)\n",
                "UploadTextures", ours / peer, ours, reporter.Counter("BM_UploadTextures_ours/real_time", "frames"), peer);
}

void BeforeRun()
{
    // A failed SetUp does not end the program: the benchmarks still start, find s_Setup null and
    // report themselves as skipped.
    if (!SetUp())
        std::printf("the texture upload benchmark is skipped: no OpenGL ES 3 device\n");
}

void AfterRun()
{
    if (s_Setup != nullptr)
        std::remove(s_Setup->path.c_str());
}
} // namespace textureuploadbenchmarks_detail

int main(int argc, char** argv)
{
    BenchmarkProgramOptions options;
    options.beforeRun = &textureuploadbenchmarks_detail::BeforeRun;
    options.afterRun = &textureuploadbenchmarks_detail::AfterRun;
    return RunBenchmarkProgram(argc, argv, textureuploadbenchmarks_detail::PrintRatios, options);
}
