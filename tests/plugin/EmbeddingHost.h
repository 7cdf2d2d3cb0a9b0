#pragma once

// A host built on another toolkit than the plug-in's, as a DAW is: it loads the built
// module itself, makes instances (each a component and an edit controller, connected), and
// puts an instance's editor view into a plain X window of its own (the view's window is a
// child of it; no embedding protocol is spoken, no focus is handed over). Editors of several
// instances open and close in windows of their own, as tracks' plug-in windows do; the host
// may also show a main window of its own. Each instance's frame has a run loop of its own,
// as in a DAW where every plug-in window brings its own; they serve the plug-in's
// descriptors on the message thread, where the test pumps messages. The host's windows come
// from a connection of its own to the display.
//
// Include it last: the X11 headers define macros that other headers must not see.

#include <juce_events/juce_events.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include <dlfcn.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace tessel::test
{
class EmbeddingHost
{

public:
    // Height of the host's own bar above the view.
    static constexpr int barHeight = 30;

    // Loads the module and makes the first instance; valid() says whether all of it worked.
    explicit EmbeddingHost (const juce::File& bundle)
    {
        const auto modules = bundle.getChildFile ("Contents").findChildFiles (juce::File::findFiles, true, "*.so");
        if (modules.size() != 1)
            return;
        module = dlopen (modules.getFirst().getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr)
            return;
        using Entry = bool (*) (void*);
        using GetFactory = Steinberg::IPluginFactory* (*)();
        auto* entry = reinterpret_cast<Entry> (dlsym (module, "ModuleEntry"));
        auto* getFactory = reinterpret_cast<GetFactory> (dlsym (module, "GetPluginFactory"));
        if (entry == nullptr || getFactory == nullptr || ! (entered = entry (module)) || (factory = getFactory()) == nullptr)
            return;
        hostContext = new Steinberg::Vst::HostApplication();
        addInstance();
    }

    ~EmbeddingHost()
    {
        for (auto& instance : instances)
            instance->closeView();
        instances.clear();
        if (factory != nullptr)
            factory->release();
        if (hostContext != nullptr)
            hostContext->release();
        if (module != nullptr)
        {
            if (entered)
                if (auto* exit = reinterpret_cast<bool (*)()> (dlsym (module, "ModuleExit")))
                    exit();
            dlclose (module);
        }
        if (display != nullptr)
            XCloseDisplay (display);
    }

    bool valid() const noexcept { return ! instances.empty() && instances.front()->connected; }

    // Makes another instance of the instrument; its index, or -1 when it failed.
    int addInstance()
    {
        if (factory == nullptr)
            return -1;
        instances.push_back (std::make_unique<Instance> (*factory, hostContext, display));
        if (! instances.back()->connected)
        {
            instances.pop_back();
            return -1;
        }
        return (int) instances.size() - 1;
    }

    // Opens the instance's editor in a window of the host's (mapped on the display at the
    // position, the view below a bar of the host's own); false when the view refuses.
    bool open (int index = 0, juce::Point<int> position = {})
    {
        if (! connectDisplay() || index < 0 || index >= (int) instances.size())
            return false;
        auto& instance = *instances[(size_t) index];
        instance.closeView();
        if ((instance.view = instance.controller->createView (Steinberg::Vst::ViewType::kEditor)) == nullptr
            || instance.view->isPlatformTypeSupported (Steinberg::kPlatformTypeX11EmbedWindowID) != Steinberg::kResultTrue)
            return false;

        Steinberg::ViewRect size;
        if (instance.view->getSize (&size) != Steinberg::kResultOk)
            return false;
        const auto root = DefaultRootWindow (display);
        instance.topLevel = XCreateSimpleWindow (display, root, position.x, position.y, (unsigned) size.getWidth(),
                                                 (unsigned) (size.getHeight() + barHeight), 0, 0, 0);
        XStoreName (display, instance.topLevel, "Embedding host");
        keepPosition (instance.topLevel);
        instance.socket = XCreateSimpleWindow (display, instance.topLevel, 0, barHeight, (unsigned) size.getWidth(),
                                               (unsigned) size.getHeight(), 0, 0, 0);
        XMapWindow (display, instance.socket);
        XMapWindow (display, instance.topLevel);
        XSync (display, False);

        instance.view->setFrame (&instance);
        instance.attached = instance.view->attached (reinterpret_cast<void*> (instance.socket), Steinberg::kPlatformTypeX11EmbedWindowID)
                            == Steinberg::kResultOk;
        return instance.attached;
    }

    // Closes the instance's editor as a host closes its plug-in window: the view is removed,
    // then the window destroyed.
    void close (int index)
    {
        if (index >= 0 && index < (int) instances.size())
            instances[(size_t) index]->closeView();
    }

    // The view's own window in the instance's host window (mapped), or 0 while there is none.
    Window viewWindow (int index = 0) const
    {
        const auto socket = index >= 0 && index < (int) instances.size() ? instances[(size_t) index]->socket : 0;
        Window rootWindow = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        Window found = 0;
        if (display != nullptr && socket != 0 && XQueryTree (display, socket, &rootWindow, &parent, &children, &count) != 0)
        {
            for (unsigned int i = 0; i < count; ++i)
            {
                XWindowAttributes attributes {};
                if (XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
                    found = children[i];
            }
            if (children != nullptr)
                XFree (children);
        }
        return found;
    }

    // A main window of the host's own (mapped at the position), which hears the keys it is
    // given. Like a toolkit's window it asks a window manager for WM_TAKE_FOCUS.
    Window openMainWindow (juce::Rectangle<int> bounds)
    {
        if (! connectDisplay())
            return 0;
        mainWindow = XCreateSimpleWindow (display, DefaultRootWindow (display), bounds.getX(), bounds.getY(),
                                          (unsigned) bounds.getWidth(), (unsigned) bounds.getHeight(), 0, 0, 0x808080);
        XStoreName (display, mainWindow, "Host main window");
        keepPosition (mainWindow);
        Atom takeFocus = XInternAtom (display, "WM_TAKE_FOCUS", False);
        XSetWMProtocols (display, mainWindow, &takeFocus, 1);
        XSelectInput (display, mainWindow, KeyPressMask | ButtonPressMask);
        XMapWindow (display, mainWindow);
        XSync (display, False);
        return mainWindow;
    }

    Display* getDisplay() const noexcept { return display; }
    Window getTopLevel (int index = 0) const noexcept
    {
        return index >= 0 && index < (int) instances.size() ? instances[(size_t) index]->topLevel : 0;
    }

private:
    // One instance of the instrument: its component and controller, connected, and the
    // editor's view with the host's windows around it while it is open; the view's frame
    // and its run loop.
    struct Instance : public Steinberg::IPlugFrame, public Steinberg::Linux::IRunLoop
    {
        Instance (Steinberg::IPluginFactory& factory, Steinberg::FUnknown* hostContext, Display*& hostDisplay)
            : display (hostDisplay)
        {
            for (Steinberg::int32 i = 0; i < factory.countClasses() && component == nullptr; ++i)
            {
                Steinberg::PClassInfo info;
                if (factory.getClassInfo (i, &info) == Steinberg::kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
                    factory.createInstance (info.cid, Steinberg::Vst::IComponent::iid, reinterpret_cast<void**> (&component));
            }
            if (component == nullptr || component->initialize (hostContext) != Steinberg::kResultOk)
                return;
            componentInitialised = true;

            Steinberg::TUID controllerId;
            if (component->getControllerClassId (controllerId) != Steinberg::kResultOk
                || factory.createInstance (controllerId, Steinberg::Vst::IEditController::iid, reinterpret_cast<void**> (&controller)) != Steinberg::kResultOk
                || controller == nullptr || controller->initialize (hostContext) != Steinberg::kResultOk)
                return;
            controllerInitialised = true;

            component->queryInterface (Steinberg::Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&componentPoint));
            controller->queryInterface (Steinberg::Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&controllerPoint));
            if (componentPoint == nullptr || controllerPoint == nullptr)
                return;
            componentPoint->connect (controllerPoint);
            controllerPoint->connect (componentPoint);
            connected = true;
        }

        ~Instance()
        {
            closeView();
            for (const auto& entry : descriptors)
                juce::LinuxEventLoop::unregisterFdCallback (entry.first);
            if (connected)
            {
                componentPoint->disconnect (controllerPoint);
                controllerPoint->disconnect (componentPoint);
            }
            for (auto* point : { componentPoint, controllerPoint })
                if (point != nullptr)
                    point->release();
            if (controller != nullptr)
            {
                if (controllerInitialised)
                    controller->terminate();
                controller->release();
            }
            if (component != nullptr)
            {
                if (componentInitialised)
                    component->terminate();
                component->release();
            }
        }

        Steinberg::Vst::IComponent* component = nullptr;
        Steinberg::Vst::IEditController* controller = nullptr;
        Steinberg::Vst::IConnectionPoint* componentPoint = nullptr;
        Steinberg::Vst::IConnectionPoint* controllerPoint = nullptr;
        bool componentInitialised = false, controllerInitialised = false, connected = false;

        Steinberg::IPlugView* view = nullptr;
        bool attached = false;
        Window topLevel = 0, socket = 0;
        Display*& display;
        std::map<int, std::vector<Steinberg::Linux::IEventHandler*>> descriptors;

        void closeView()
        {
            if (view != nullptr)
            {
                if (attached)
                    view->removed();
                view->setFrame (nullptr);
                view->release();
                view = nullptr;
                attached = false;
            }
            if (display != nullptr && topLevel != 0)
            {
                XDestroyWindow (display, topLevel);
                XSync (display, False);
                topLevel = socket = 0;
            }
        }

        // IPlugFrame and IRunLoop; the host owns the instance, so counting references is moot.
        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override
        {
            if (Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::IPlugFrame::iid)
                || Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::FUnknown::iid))
                *object = static_cast<Steinberg::IPlugFrame*> (this);
            else if (Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::Linux::IRunLoop::iid))
                *object = static_cast<Steinberg::Linux::IRunLoop*> (this);
            else
            {
                *object = nullptr;
                return Steinberg::kNoInterface;
            }
            return Steinberg::kResultOk;
        }
        Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }

        Steinberg::tresult PLUGIN_API resizeView (Steinberg::IPlugView* resized, Steinberg::ViewRect* size) override
        {
            if (resized == nullptr || size == nullptr || resized != view || topLevel == 0)
                return Steinberg::kInvalidArgument;
            XResizeWindow (display, topLevel, (unsigned) size->getWidth(), (unsigned) (size->getHeight() + barHeight));
            XResizeWindow (display, socket, (unsigned) size->getWidth(), (unsigned) size->getHeight());
            XSync (display, False);
            return resized->onSize (size);
        }

        Steinberg::tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler* handler, Steinberg::Linux::FileDescriptor fd) override
        {
            if (handler == nullptr)
                return Steinberg::kInvalidArgument;
            auto& handlers = descriptors[fd];
            if (handlers.empty())
                juce::LinuxEventLoop::registerFdCallback (fd, [this] (int ready)
                {
                    for (auto* h : std::vector<Steinberg::Linux::IEventHandler*> (descriptors[ready]))
                        h->onFDIsSet (ready);
                });
            handlers.push_back (handler);
            return Steinberg::kResultTrue;
        }

        Steinberg::tresult PLUGIN_API unregisterEventHandler (Steinberg::Linux::IEventHandler* handler) override
        {
            for (auto it = descriptors.begin(); it != descriptors.end();)
            {
                auto& handlers = it->second;
                handlers.erase (std::remove (handlers.begin(), handlers.end(), handler), handlers.end());
                if (handlers.empty())
                {
                    juce::LinuxEventLoop::unregisterFdCallback (it->first);
                    it = descriptors.erase (it);
                }
                else
                    ++it;
            }
            return Steinberg::kResultTrue;
        }

        // The framework's plug-ins ask for descriptors only.
        Steinberg::tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler*, Steinberg::Linux::TimerInterval) override
        {
            return Steinberg::kNotImplemented;
        }
        Steinberg::tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler*) override { return Steinberg::kNotImplemented; }

        JUCE_DECLARE_NON_COPYABLE (Instance)
    };

    // Asks a window manager to put the window where the host placed it.
    void keepPosition (Window window) const
    {
        XSizeHints hints {};
        hints.flags = USPosition;
        XSetWMNormalHints (display, window, &hints);
    }

    bool connectDisplay()
    {
        if (display == nullptr)
            display = XOpenDisplay (nullptr);
        return display != nullptr;
    }

    void* module = nullptr;
    bool entered = false;
    Steinberg::IPluginFactory* factory = nullptr;
    Steinberg::Vst::HostApplication* hostContext = nullptr;
    std::vector<std::unique_ptr<Instance>> instances;

    Display* display = nullptr;
    Window mainWindow = 0;

    JUCE_DECLARE_NON_COPYABLE (EmbeddingHost)
};
}
