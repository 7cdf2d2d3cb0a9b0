#pragma once

// Large software images in memory that the kernel may back with huge pages.
//
// The decoded skin fills about a quarter of a gigabyte, nearly all of it in a dozen film
// strips. Written into ordinary fresh memory, every 4 KB page costs the kernel a fault, and
// on virtual machines those faults took longer than the decoding itself; advised for huge
// pages, a strip needs one fault per 2 MB. Where the system offers no huge pages the advice
// is ignored and the image behaves like any other. The pixels are laid out exactly as the
// framework's software images lay them out, and draw through the same renderer.

#include <juce_graphics/juce_graphics.h>

namespace tessel::skin
{
    // Images of at least this many bytes get memory advised for huge pages.
    constexpr size_t hugePageImageBytes = 2 * 1024 * 1024;

    // Like juce::Image (format, width, height, clear, juce::SoftwareImageType()).
    juce::Image createSoftwareImage (juce::Image::PixelFormat format, int width, int height, bool clear);

    // A large image (at least hugePageImageBytes) whose fresh memory, from its first line on,
    // holds at least workingBytes: a decoder may use all of it as working space while it
    // writes the pixels, so the kernel supplies each page once. The null image for a smaller
    // image or when the memory cannot be had.
    juce::Image createImageWithWorkingSpace (juce::Image::PixelFormat format, int width, int height, size_t workingBytes);
}
