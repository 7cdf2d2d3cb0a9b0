#pragma once

// A read-only tree of named files and folders, such as the data archive.

#include "patches/archive/Input.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace tessel::tsl
{
    class FileSystemProvider
    {
    public:
        virtual ~FileSystemProvider() = default;

        virtual bool isDirectory (const juce::String& path) const = 0;
        virtual bool exists (const juce::String& path) const = 0;

        // Appends the names of the folder's direct children, in stored order.
        virtual void listDirectory (const juce::String& path, juce::StringArray& names) const = 0;

        // A stream over the file, or nothing when there is no such entry.
        virtual std::unique_ptr<Input> createInputStream (const juce::String& path) const = 0;
    };
}
