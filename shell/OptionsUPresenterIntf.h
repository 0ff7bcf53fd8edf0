#pragma once
// The Options panel's presenter as the panel sees it. The panel holds the only
// std::shared_ptr to it, so the presenter lives exactly as long as its panel.

class IOptionsUPresenterInterface {
public:
    virtual ~IOptionsUPresenterInterface() = default;

    virtual void SetPort(int index) = 0;   // the user's pick, kept in memory only
    virtual void Save() = 0;               // writes the configuration file
    // Looks again at which ports lead to a device: when the panel comes into view, and every
    // moment while it is in view, so that an adapter plugged in or a simulator started shows.
    virtual void Refresh() = 0;
};
