// Costs of the emulated PC's hot paths: window stores, port writes with recording
// off and on, and the builder's planar present of a whole 360 x 360 frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "display/pc_services.h"
#include "emupc/emupc_testing.h"

namespace {

// Sends the sequencer two settings: memory mode through index 4, then the map mask. Chain 4
// spreads consecutive addresses over the four planes; without it, the map mask picks which planes
// a store reaches.
void set_chain_4(bool on) {
    port_out_byte(0x3C4, 0x04);
    // The two values differ only in bit 3, the chain 4 bit: 0x0E is 1110 in binary, 0x06 is 0110.
    port_out_byte(0x3C5, on ? 0x0E : 0x06);
    // A word write puts its low byte in the index port and its high byte in the data port after
    // it: index 2, mask 0x0F, so all four planes take stores.
    port_out_word(0x3C4, 0x0F02);
}

// The reset comes first so that no register state is carried over from the benchmark before; chain
// 4 is then the one thing that differs between the two callers.
void store_byte(benchmark::State& state, bool chain_4) {
    emupc::reset();
    set_chain_4(chain_4);
    std::uint32_t offset = 0;
    for (auto _ : state) {
        memory_write_byte(video_memory + offset, static_cast<std::uint8_t>(offset));
        // Wraps from 0xFFFF to 0, which keeps the stores inside 64 KiB.
        offset = (offset + 1) & 0xFFFF;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_memory_write_byte_chain_4_off(benchmark::State& state) { store_byte(state, false); }
void BM_memory_write_byte_chain_4_on(benchmark::State& state) { store_byte(state, true); }

void BM_memory_write_dword(benchmark::State& state) {
    emupc::reset();
    bios_set_video_mode(0x13);
    std::uint32_t offset = 0;
    for (auto _ : state) {
        memory_write_dword(video_memory + offset, 0x01020304u + offset);
        // 64000 is 320 x 200 and divides by 4, so the last store covers bytes 63996 to 63999 and
        // the next starts at 0 again.
        offset = (offset + 4) % 64000;
    }
    state.SetItemsProcessed(state.iterations());
}

void port_writes(benchmark::State& state, bool word) {
    emupc::reset();
    for (auto _ : state) {
        if (word) port_out_word(0x3C4, 0x0F02);
        else port_out_byte(0x3C8, 0);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_port_out_byte(benchmark::State& state) { port_writes(state, false); }
void BM_port_out_word(benchmark::State& state) { port_writes(state, true); }

void BM_port_out_byte_recording(benchmark::State& state) {
    emupc::reset();
    emupc::start_recording();
    for (auto _ : state) {
        port_out_byte(0x3C8, 0);
        // The recording grows with the writes, so it is emptied once it passes 100,000 accesses,
        // with the clock stopped; the size check itself is timed.
        if (emupc::recorded_accesses().size() > 100000) {
            state.PauseTiming();
            emupc::clear_recording();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_port_out_word_recording(benchmark::State& state) {
    emupc::reset();
    emupc::start_recording();
    for (auto _ : state) {
        port_out_word(0x3C4, 0x0F02);
        if (emupc::recorded_accesses().size() > 100000) {
            state.PauseTiming();
            emupc::clear_recording();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// The builder's present: per plane one map-mask word write, then 32400 stores
// (90 byte columns, 360 rows each, rows innermost) into the back page.
void BM_planar_present_129600_bytes(benchmark::State& state) {
    emupc::reset();
    bios_set_video_mode(0x13);
    // Must follow the mode set, since mode 0x13 turns chain 4 on.
    set_chain_4(false);
    std::vector<std::uint8_t> frame(360 * 360);
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(i * 7);
    // A page takes 90 x 360 = 32400 bytes in each plane, so the back page starts right after the
    // first.
    constexpr std::uint32_t back_page = 32400;
    for (auto _ : state) {
        for (int plane = 0; plane < 4; ++plane) {
            // Plane 2 gives 0x0402: index 2, mask 4, which opens that plane alone.
            port_out_word(0x3C4, static_cast<std::uint16_t>(0x02 | (0x100 << plane)));
            // A plane holds every fourth pixel: plane 1, column 2 takes the pixel at x = 2 * 4 + 1
            // = 9 of its row.
            for (int column = 0; column < 90; ++column)
                for (int row = 0; row < 360; ++row)
                    memory_write_byte(video_memory + back_page + static_cast<std::uint32_t>(row * 90 + column),
                                      frame[static_cast<std::size_t>(row * 360 + column * 4 + plane)]);
        }
        benchmark::ClobberMemory();
    }
    // Four planes of 32400 bytes each per iteration.
    state.SetBytesProcessed(state.iterations() * 129600);
}

}  // namespace

BENCHMARK(BM_memory_write_byte_chain_4_off);
BENCHMARK(BM_memory_write_byte_chain_4_on);
BENCHMARK(BM_memory_write_dword);
BENCHMARK(BM_port_out_byte);
BENCHMARK(BM_port_out_word);
BENCHMARK(BM_port_out_byte_recording);
BENCHMARK(BM_port_out_word_recording);
BENCHMARK(BM_planar_present_129600_bytes);

BENCHMARK_MAIN();
