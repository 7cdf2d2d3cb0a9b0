#pragma once

// A host built on another toolkit than the plug-in's, as a DAW is: it loads the built
// module itself, makes the component and the edit controller and connects them, and puts
// the editor's view into a plain X window of its own (the view's window is a child of it;
// no embedding protocol is spoken, no focus is handed over). Its run loop serves the
// plug-in's descriptors on the message thread, where the test pumps messages. The host's
// windows come from a connection of its own to the display.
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
#include <vector>

#include <dlfcn.h>

#include <X11/Xlib.h>

namespace tessel::test
{
class EmbeddingHost : private Steinberg::IPlugFrame, private Steinberg::Linux::IRunLoop
{
public:
    // Height of the host's own bar above the view.
    static constexpr int barHeight = 30;

    // Loads the module and makes the instrument's component and controller; valid() says
    // whether all of it worked.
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
        if (entry == nullptr || getFactory == nullptr || ! entry (module) || (factory = getFactory()) == nullptr)
            return;

        hostContext = new Steinberg::Vst::HostApplication();
        for (Steinberg::int32 i = 0; i < factory->countClasses() && component == nullptr; ++i)
        {
            Steinberg::PClassInfo info;
            if (factory->getClassInfo (i, &info) == Steinberg::kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
                factory->createInstance (info.cid, Steinberg::Vst::IComponent::iid, reinterpret_cast<void**> (&component));
        }
        if (component == nullptr || component->initialize (hostContext) != Steinberg::kResultOk)
            return;
        componentInitialised = true;

        Steinberg::TUID controllerId;
        if (component->getControllerClassId (controllerId) != Steinberg::kResultOk
            || factory->createInstance (controllerId, Steinberg::Vst::IEditController::iid, reinterpret_cast<void**> (&controller)) != Steinberg::kResultOk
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

    ~EmbeddingHost()
    {
        close();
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
        if (factory != nullptr)
            factory->release();
        if (hostContext != nullptr)
            hostContext->release();
        if (module != nullptr)
        {
            if (auto* exit = reinterpret_cast<bool (*)()> (dlsym (module, "ModuleExit")))
                exit();
            dlclose (module);
        }
        if (display != nullptr)
            XCloseDisplay (display);
    }

    bool valid() const noexcept { return connected; }

    // Opens the editor in the host's window (mapped on the display, the view below a bar of
    // the host's own); false when the view refuses.
    bool open()
    {
        display = XOpenDisplay (nullptr);
        if (display == nullptr || (view = controller->createView (Steinberg::Vst::ViewType::kEditor)) == nullptr
            || view->isPlatformTypeSupported (Steinberg::kPlatformTypeX11EmbedWindowID) != Steinberg::kResultTrue)
            return false;

        Steinberg::ViewRect size;
        if (view->getSize (&size) != Steinberg::kResultOk)
            return false;
        const auto root = DefaultRootWindow (display);
        topLevel = XCreateSimpleWindow (display, root, 0, 0, (unsigned) size.getWidth(), (unsigned) (size.getHeight() + barHeight), 0, 0, 0);
        XStoreName (display, topLevel, "Embedding host");
        socket = XCreateSimpleWindow (display, topLevel, 0, barHeight, (unsigned) size.getWidth(), (unsigned) size.getHeight(), 0, 0, 0);
        XMapWindow (display, socket);
        XMapWindow (display, topLevel);
        XSync (display, False);

        view->setFrame (this);
        attached = view->attached (reinterpret_cast<void*> (socket), Steinberg::kPlatformTypeX11EmbedWindowID) == Steinberg::kResultOk;
        return attached;
    }

    // The view's own window in the host's (mapped), or 0 while there is none.
    Window viewWindow() const
    {
        Window rootWindow = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        Window found = 0;
        if (display != nullptr && XQueryTree (display, socket, &rootWindow, &parent, &children, &count) != 0)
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

    Display* getDisplay() const noexcept { return display; }
    Window getTopLevel() const noexcept { return topLevel; }

private:
    void close()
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
        for (const auto& entry : descriptors)
            juce::LinuxEventLoop::unregisterFdCallback (entry.first);
        descriptors.clear();
        if (display != nullptr && topLevel != 0)
        {
            XDestroyWindow (display, topLevel);
            XSync (display, False);
            topLevel = socket = 0;
        }
    }

    // IPlugFrame and IRunLoop; the host owns itself, so counting references is moot.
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
        if (resized == nullptr || size == nullptr)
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

    void* module = nullptr;
    Steinberg::IPluginFactory* factory = nullptr;
    Steinberg::Vst::HostApplication* hostContext = nullptr;
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    Steinberg::Vst::IConnectionPoint* componentPoint = nullptr;
    Steinberg::Vst::IConnectionPoint* controllerPoint = nullptr;
    bool componentInitialised = false, controllerInitialised = false, connected = false, attached = false;

    Steinberg::IPlugView* view = nullptr;
    Display* display = nullptr;
    Window topLevel = 0, socket = 0;
    std::map<int, std::vector<Steinberg::Linux::IEventHandler*>> descriptors;

    JUCE_DECLARE_NON_COPYABLE (EmbeddingHost)
};
}
