// Costs of the viewer: one whole frame of 200 full maps (clear, 50,000 bounded plots, the
// 16,000-word copy to the screen), and the load of the example "PALETTE.MAP" with its
// palette upload.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "display/display_viewer.h"
#include "emupc/emupc_testing.h"
#include "display/map_data.h"
#include "viewer/shade_map_viewer.h"

namespace {

// Runs `body` with a fresh temporary directory as the current directory.
template <typename Body>
void in_temporary_directory(Body body) {
    const std::filesystem::path previous = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "viewer_bench_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        std::abort();
    std::filesystem::current_path(pattern);
    body();
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(pattern);
}

void write_full_maps(int maps) {
    std::FILE* file = std::fopen("PALETTE.MAP", "w");
    std::fprintf(file, "256 %d\n", maps);
    for (int i = 0; i < 256; ++i)
        std::fprintf(file, "%d %d %d\n", i % 64, (i * 3) % 64, 63 - i % 64);
    for (int m = 0; m < maps; ++m)
        for (int j = 0; j < 256; ++j)
            std::fprintf(file, "%d\n", (m * 5 + j) % 256);
    std::fclose(file);
}

void BM_draw_shade_maps_200_maps(benchmark::State& state) {
    in_temporary_directory([&] {
        emupc::reset();
        write_full_maps(200);
        init_display(nullptr);
        for (auto _ : state)
            benchmark::DoNotOptimize(draw_shade_maps());
        state.SetItemsProcessed(state.iterations());
        release_map_data();
        std::free(display_geometry.frame_buffer);
        display_geometry = DisplayGeometry{};
    });
}
BENCHMARK(BM_draw_shade_maps_200_maps);

void BM_load_example_palette_map(benchmark::State& state) {
    in_temporary_directory([&] {
        std::filesystem::copy_file(EXAMPLES_DIRECTORY "/PALETTE.MAP", "PALETTE.MAP");
        emupc::reset();
        for (auto _ : state) {
            benchmark::DoNotOptimize(load_shade_maps(nullptr));
            release_map_data();
        }
        state.SetItemsProcessed(state.iterations());
    });
}
BENCHMARK(BM_load_example_palette_map);

}  // namespace

BENCHMARK_MAIN();
