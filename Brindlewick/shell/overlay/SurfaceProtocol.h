#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

// What the application tells the surface's process (`brindlewick-surface`)
// over the stream socket it is started with (its descriptor 3): where its
// window goes, and the frames of an animation painted ahead, each with the
// moment it shows. Plain C++ on both sides; the process links no Qt.
//
// Every message is a Header and `length` bytes after it. The process ends
// when the stream ends, its window gone by then; it closes its side as it
// ends.
namespace SurfaceProtocol {

inline constexpr int descriptor = 3;

enum class Kind : uint32_t {
    // A Place: the window's parent, rectangle and background.
    place = 1,
    // A Frames: a new animation, whose frames follow in any order; the last
    // one stays.
    frames = 2,
    // A Frame, then its pixels: width x height of 32-bit RGB, rows packed.
    frame = 3,
};

struct Header {
    Kind kind;
    uint32_t length;
};

struct Place {
    uint32_t parent;
    int32_t x;
    int32_t y;
    uint32_t width;
    uint32_t height;
    // 0xRRGGBB: the window's and the parent's background while the window
    // lives.
    uint32_t background;
};

struct Frames {
    uint32_t generation;
    uint32_t width;
    uint32_t height;
    uint32_t count;
    // Frame i shows from start + i * interval (CLOCK_MONOTONIC, ns).
    int64_t start;
    int64_t interval;
};

struct Frame {
    uint32_t generation;
    uint32_t index;
};

// Pixels of one frame beyond this are refused.
inline constexpr uint64_t largestFrameBytes = uint64_t(8192) * 8192 * 4;

// A message's bytes, header first.
template <typename Body>
std::vector<uint8_t> message(Kind kind, const Body& body, const uint8_t* pixels = nullptr, size_t pixelBytes = 0)
{
    const Header header{kind, uint32_t(sizeof body + pixelBytes)};
    std::vector<uint8_t> bytes(sizeof header + sizeof body + pixelBytes);
    std::memcpy(bytes.data(), &header, sizeof header);
    std::memcpy(bytes.data() + sizeof header, &body, sizeof body);
    if (pixelBytes)
        std::memcpy(bytes.data() + sizeof header + sizeof body, pixels, pixelBytes);
    return bytes;
}

// Reads a Body from the front of a message's bytes.
template <typename Body>
std::optional<Body> bodyOf(const uint8_t* bytes, size_t length)
{
    if (length < sizeof(Body))
        return std::nullopt;
    Body body;
    std::memcpy(&body, bytes, sizeof body);
    return body;
}

} // namespace SurfaceProtocol
