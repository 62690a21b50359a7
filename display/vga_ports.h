// I/O ports and register indexes of the VGA, by the published IBM register map.
#pragma once

#include <cstdint>

constexpr std::uint16_t attribute_controller_port = 0x3C0;  // index and data, alternately
constexpr std::uint16_t misc_output_port = 0x3C2;
constexpr std::uint16_t sequencer_index_port = 0x3C4;
constexpr std::uint16_t sequencer_data_port = 0x3C5;
constexpr std::uint16_t dac_write_index_port = 0x3C8;
constexpr std::uint16_t dac_data_port = 0x3C9;
constexpr std::uint16_t graphics_index_port = 0x3CE;
constexpr std::uint16_t crtc_index_port = 0x3D4;
constexpr std::uint16_t crtc_data_port = 0x3D5;
constexpr std::uint16_t input_status_1_port = 0x3DA;  // a read also resets the 3C0h toggle

constexpr std::uint8_t sequencer_map_mask = 0x02;
constexpr std::uint8_t crtc_start_address_high = 0x0C;
constexpr std::uint8_t crtc_start_address_low = 0x0D;
constexpr std::uint8_t crtc_vertical_retrace_end = 0x11;

constexpr std::uint8_t crtc_write_protect_bit = 0x80;         // in CRTC 11h: guards 00h-07h
constexpr std::uint8_t attribute_palette_source_bit = 0x20;   // in the 3C0h index: keep video on
constexpr std::uint8_t vertical_retrace_bit = 0x08;           // in input status 1

constexpr std::uint8_t mode_13h = 0x13;  // 320 x 200, 256 colours, chain-4
