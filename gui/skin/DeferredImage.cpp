#include "gui/skin/DeferredImage.h"

#include "gui/skin/HugePageImage.h"
#include "gui/skin/SkinImageDecoder.h"

#include <condition_variable>
#include <algorithm>
#include <deque>
#include <mutex>
#include <thread>

#include <sched.h>

namespace tessel
{
namespace
{
    // One image's decode, shared by the image and the worker queue. Whoever claims it first
    // (a worker, or the first user of the pixels) decodes; anyone else waits for the result.
    class Decoding
    {
    public:
        Decoding (juce::MemoryBlock bytes, const skin::ImageHeader& imageHeader)
            : encoded (std::move (bytes)), header (imageHeader) {}

        // Decodes when nobody has started yet (the workers' entry point).
        void decodeUnlessClaimed()
        {
            if (claim())
                decode();
        }

        const juce::Image& pixels()
        {
            // The acquire load pairs with the release store in decode, so a thread that sees
            // finished also sees the complete image without taking the lock. Nothing writes
            // decoded after that, which is why a plain reference can be returned.
            if (stage.load (std::memory_order_acquire) != finished)
            {
                if (claim())
                {
                    decode();
                }
                else
                {
                    std::unique_lock<std::mutex> hold (lock);
                    // decode sets finished under this same lock, so the notification cannot fall
                    // between the test and the sleep and be lost.
                    done.wait (hold, [this] { return stage.load() == finished; });
                }
            }
            return decoded;
        }

        bool isDecoded() const noexcept { return stage.load (std::memory_order_acquire) == finished; }
        juce::int64 pixelCount() const noexcept { return (juce::int64) header.width * header.height; }

    private:
        // The stage only moves forward, from queued to running to finished.
        enum { queued, running, finished };

        bool claim()
        {
            int expected = queued;
            // The exchange succeeds for exactly one caller, so the bytes are decoded once however
            // many threads arrive together.
            return stage.compare_exchange_strong (expected, running);
        }

        void decode()
        {
            auto image = skin::decodeImage (encoded.getData(), encoded.getSize());
            if (! image.isValid() || image.getWidth() != header.width || image.getHeight() != header.height)
                image = skin::createSoftwareImage (header.format, header.width, header.height, true);
            else if (image.getFormat() != header.format)
                image = image.convertedToFormat (header.format);
            // The Decoding lives as long as its image, so the encoded bytes are freed now that
            // they have served.
            encoded.reset();

            {
                const std::lock_guard<std::mutex> hold (lock);
                decoded = std::move (image);
                stage.store (finished, std::memory_order_release);
            }
            done.notify_all();
        }

        juce::MemoryBlock encoded;
        const skin::ImageHeader header;
        std::atomic<int> stage { queued };
        std::mutex lock;
        std::condition_variable done;
        juce::Image decoded;
    };

    int coresAvailable()
    {
        cpu_set_t cores;
        CPU_ZERO (&cores);
        // The affinity mask counts only the cores this process may use. The fallback can report 0
        // when the number is unknown, hence the floor of 1.
        if (::sched_getaffinity (0, sizeof (cores), &cores) == 0)
            return std::max (1, CPU_COUNT (&cores));
        return std::max (1, (int) std::thread::hardware_concurrency());
    }

    // The workers, started on first use and stopped (after the decode in hand) when the
    // program or plug-in unloads; decodes still queued then are dropped with their images.
    class DecodeWorkers
    {
    public:
        static DecodeWorkers& instance()
        {
            static DecodeWorkers workers;
            return workers;
        }

        int size() const noexcept { return (int) threads.size(); }

        // Smaller images first: they are what most widgets draw, and the largest strips
        // (the table editor's) would otherwise hold the workers while the rest waits.
        void add (std::shared_ptr<Decoding> decoding)
        {
            // With no workers a queued entry would never be taken; left out of the queue, it is
            // decoded by its first reader in pixels().
            if (threads.empty())
                return;
            {
                const std::lock_guard<std::mutex> hold (lock);
                // Inserting before the first strictly larger entry keeps the queue sorted and
                // equal sizes in order of arrival: a new 200 joins 100, 200, 300 just before the
                // 300.
                const auto later = std::find_if (queue.begin(), queue.end(), [&] (const auto& queued)
                                                 { return queued->pixelCount() > decoding->pixelCount(); });
                queue.insert (later, std::move (decoding));
            }
            wake.notify_one();
        }

        ~DecodeWorkers()
        {
            {
                // The lock is released before the joins, since a worker needs it to wake and see
                // stopping.
                const std::lock_guard<std::mutex> hold (lock);
                stopping = true;
                queue.clear();
            }
            wake.notify_all();
            for (auto& thread : threads)
                thread.join();
        }

    private:
        DecodeWorkers()
        {
            // One core is left for the thread that wants the images: 4 cores give 3 workers, 8
            // give 7 cut to 5, and 1 gives none.
            const int count = std::clamp (coresAvailable() - 1, 0, DeferredImage::maximumWorkers);
            for (int i = 0; i < count; ++i)
                threads.emplace_back ([this] { work(); });
        }

        void work()
        {
            for (;;)
            {
                // Declared inside the loop so the reference is dropped after each turn; a waiting
                // worker then keeps no finished image alive.
                std::shared_ptr<Decoding> next;
                {
                    std::unique_lock<std::mutex> hold (lock);
                    wake.wait (hold, [this] { return stopping || ! queue.empty(); });
                    if (stopping)
                        return;
                    next = std::move (queue.front());
                    queue.pop_front();
                }
                // Runs without the lock, so other workers can take entries and new ones can be
                // added during a long decode.
                next->decodeUnlessClaimed();
            }
        }

        std::mutex lock;
        std::condition_variable wake;
        std::deque<std::shared_ptr<Decoding>> queue;
        bool stopping = false;
        // Declared last, so the lock, condition, queue and flag exist before the constructor
        // starts the first thread.
        std::vector<std::thread> threads;
    };

    class DeferredPixelData : public juce::ImagePixelData
    {
    public:
        DeferredPixelData (std::shared_ptr<Decoding> decodingToUse, const skin::ImageHeader& header)
            : juce::ImagePixelData (header.format, header.width, header.height),
              decoding (std::move (decodingToUse))
        {
            // JUCE's own PNG and JPEG loaders set this property too, so code that reads it finds
            // it here before the decode.
            userData.set ("originalImageHadAlpha", header.format == juce::Image::ARGB);
        }

        std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
        {
            return pixels()->createLowLevelContext();
        }

        // The copy is taken from the decoded pixels, so this may wait, and the result is no longer
        // a deferred image.
        Ptr clone() override { return pixels()->clone(); }

        std::unique_ptr<juce::ImageType> createType() const override
        {
            return std::make_unique<juce::SoftwareImageType>();
        }

        void initialiseBitmapData (juce::Image::BitmapData& data, int x, int y,
                                   juce::Image::BitmapData::ReadWriteMode mode) override
        {
            pixels()->initialiseBitmapData (data, x, y, mode);
        }

        bool isDecoded() const noexcept { return decoding->isDecoded(); }

    private:
        // May decode or block. The pointer stays valid because decoding, held by this object, owns
        // the image behind it.
        juce::ImagePixelData* pixels() { return decoding->pixels().getPixelData(); }

        const std::shared_ptr<Decoding> decoding;
    };
}

juce::Image DeferredImage::decodeInBackground (juce::MemoryBlock encoded)
{
    // Read before the bytes are moved into the Decoding, which leaves this parameter empty.
    const auto header = skin::readImageHeader (encoded.getData(), encoded.getSize());
    if (! header.has_value())
        return {};
    auto decoding = std::make_shared<Decoding> (std::move (encoded), *header);
    juce::Image image (new DeferredPixelData (decoding, *header));
    DecodeWorkers::instance().add (std::move (decoding));
    return image;
}

bool DeferredImage::isDeferred (const juce::Image& image)
{
    // A null image has no pixel data; the cast of a null pointer gives null, so the answer is
    // false.
    return dynamic_cast<const DeferredPixelData*> (image.getPixelData()) != nullptr;
}

bool DeferredImage::isDecoded (const juce::Image& image)
{
    const auto* deferred = dynamic_cast<const DeferredPixelData*> (image.getPixelData());
    return deferred != nullptr && deferred->isDecoded();
}

int DeferredImage::numWorkers()
{
    return DecodeWorkers::instance().size();
}
}
