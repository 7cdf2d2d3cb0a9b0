#pragma once

// The "JACK" device type of the program's device manager: it lists the clients of the
// running JACK server as devices (those with ports to play into as outputs, those with
// ports to record from as inputs) and builds a JackDevice for the one chosen. Without a
// server, or without the JACK library, it lists nothing.
//
// Looking at the graph takes a client of its own, which a server that has stopped answering
// (or is restarting) can hold for as long as it likes. So `scanForDevices` never waits: it
// asks the JACK thread for a look and returns with the devices of the last look; when the
// look comes back, the lists change on the message thread and the type tells its listeners:
// first those that open devices from it (`getFirstScanNews`: the holder's start-up), then
// the others (`getScanNews`: the settings page). Until the first look is back the
// type lists nothing, and `hasScanned` is false; the JACK thread's `busyForMs` says how
// long the server has kept a look waiting.
//
// The looks read the graph through one client of their own, opened by the first look and
// kept open while looks keep coming (the page looks every second while no device plays;
// the start asks a busy server again every second or two): it closes once no look has
// been asked for `lookClientLingerMs`, when its server goes, and with the type. The
// program's device comes first on a server with room for few clients: while a device has
// a client, the looks go through that one (and their own closes), and their own client
// gives way to a device's client that the server turns away (JackClients.h). libjack
// sets itself up (its threads included) when a process's first client opens and tears
// itself down when the last one closes; a client opened and closed for every look made it
// do so once a second, and on a busy machine that meets libjack's own start-up race.
//
// Message thread, but for the look itself.

#include "model/MessageThreadPoller.h"
#include "standalone/jack/JackPorts.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace tessel::jack
{
class JackDeviceType : public juce::AudioIODeviceType,
                       private tessel::MessageThreadPoller::Client,
                       private juce::Timer
{
public:
    // The name the program's client has in the JACK graph ("Zentrova3:out_1").
    static constexpr const char* clientName = "Zentrova3";
    // The name of the client the looks read the graph through.
    static constexpr const char* lookClientName = "Zentrova3-scan";
    // How long the looks' client stays open after the last look came back.
    static constexpr int lookClientLingerMs = 5000;

    JackDeviceType();
    ~JackDeviceType() override;

    void scanForDevices() override;
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice*, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName) override;

    // Whether a look at the graph has come back since the type was made.
    bool hasScanned() const noexcept { return scanned; }

    // Whether the last look that came back could not reach the server (its client could
    // not open): the type then lists nothing, whether a server runs or not. A busy server
    // turns a client away now and then, so whoever counts on the lists asks again.
    bool lastLookFailed() const noexcept { return scanned && ! graph.reached; }
    // Whether that failed look found a server, which turned its client away.
    bool lastLookTurnedAway() const noexcept { return lastLookFailed() && graph.turnedAway; }

    // Sends a change message (synchronously, on the message thread) each time a look at
    // the graph comes back.
    juce::ChangeBroadcaster& getScanNews() noexcept { return scanNews; }
    // The same news, told before it: for whoever opens devices from what the look found (the
    // program's start), so that the pages which show the devices hear of it after them.
    juce::ChangeBroadcaster& getFirstScanNews() noexcept { return firstScanNews; }

private:
    struct Look;
    void handlePendingWork() override;
    void timerCallback() override;

    std::shared_ptr<Look> look;   // shared with the JACK thread
    Graph graph;                  // the last look's
    bool scanned = false, scanning = false, scanAgain = false;
    juce::ChangeBroadcaster firstScanNews, scanNews;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackDeviceType)
};
}
