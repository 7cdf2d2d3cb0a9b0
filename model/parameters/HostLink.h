#pragma once

// HostLink: what an instance may tell its host from the plug-in's own message thread.
//
// On Linux a plug-in host drives the plug-in's message loop only while one of its editors
// is open; the rest of the time (a session whose instruments' editors were never opened)
// the framework's VST3 wrapper runs that loop on a thread of the plug-in's own. The host
// knows nothing of that thread and takes no lock against it. When it removes an instance,
// its edit controller leaves the processor's listeners and lets go of the processor and of
// its own parameter objects on the host's thread, holding nothing; meanwhile whatever the
// plug-in's thread tells a parameter's listeners (a value, a gesture) walks the processor's
// listener list into that controller. Of a host's teardown the instrument sees one step,
// and sees it first: the deactivation (releaseResources). A host deactivates an instance
// before it terminates it, and one that was never activated (a scan, a validator's quick
// look) has nothing to deactivate.
//
// So on the plug-in's own message thread a notification that reaches the processor's
// listeners is made only while the host has the instance active, and inside this link's
// lock. Deactivation and removal take the lock: they return once no such notification is
// under way, and none starts after them. A notification that may not reach the host is
// held back, not lost: it told the parameter tree and the engine side too (a modal
// parameter's stored units, a macro's mappings), so the parameter's present value is told
// as a load's outcome once the host activates the instance again, and, on the host's
// thread, before the host saves the state.
//
// Other threads (a host's, the message thread while a host's loop drives it, the
// standalone program's) are the host's own or wait for nothing it does: their
// notifications pass at once, without the lock.
//
// Deadlocks: the lock is held on the plug-in's own message thread around one notification;
// elsewhere only deactivation and removal take it, and they hold nothing a notification
// waits for (a host's thread that holds the message thread has it parked between
// messages, outside any notification). The host's component handler, which a
// notification reaches from a thread that is not the host's (as the framework's wrapper
// has always called it from there), must not wait there for the host's thread.

#include "model/MessageThreadPoller.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

namespace tessel
{
class HostLink : private MessageThreadPoller::Client
{
public:
    HostLink() = default;
    ~HostLink() override;

    // Construction (or while holding the message thread): the processor's parameters, by
    // their index; those that carry a HostLinked part are tied to this link.
    void attach (const juce::Array<juce::AudioProcessorParameter*>& parameters);
    // Unties the parameters (they outlive the link).
    void detach();

    // The host activated the instance (prepareToPlay; any thread, lock- and allocation-free).
    // What was held back is told on the message thread.
    void open() noexcept;

    // The host deactivates or removes the instance (any thread). Returns once no
    // notification is under way on the plug-in's own message thread; from then on none
    // is made there until open().
    void close();

    bool isOpen() const noexcept { return active.load(); }

    // Held around one notification that reaches the processor's listeners (a value, a
    // gesture, a load's outcome). False when the notification may not be made now: the
    // parameter is then held back, and the caller tells nobody.
    class Notification
    {
    public:
        explicit Notification (const juce::AudioProcessorParameter& parameter);
        ~Notification();

        explicit operator bool() const noexcept { return mayTell; }

        Notification (const Notification&) = delete;
        Notification& operator= (const Notification&) = delete;

    private:
        HostLink* link = nullptr;
        bool locked = false;
        bool mayTell = true;
    };

    // Tells what was held back, each parameter's present value as a load's outcome, where
    // the calling thread may (a host's thread does, the plug-in's own message thread while
    // the instance is active).
    void tellHeldBack();

    // The link of the parameter's instance, or null.
    static HostLink* of (const juce::AudioProcessorParameter& parameter) noexcept;

private:
    void holdBack (int parameterIndex) noexcept;
    void handlePendingWork() override { tellHeldBack(); }

    juce::CriticalSection lock;
    std::atomic<bool> active { false };

    std::vector<juce::AudioProcessorParameter*> parameters;
    std::unique_ptr<std::atomic<bool>[]> heldBack;
    std::atomic<bool> anyHeldBack { false };

    JUCE_DECLARE_NON_COPYABLE (HostLink)
};

// The part of a host parameter that knows its instance's link (found by a dynamic cast).
class HostLinked
{
public:
    virtual ~HostLinked() = default;

    HostLink* getHostLink() const noexcept { return hostLink.load (std::memory_order_acquire); }

private:
    friend class HostLink;
    std::atomic<HostLink*> hostLink { nullptr };
};
}
