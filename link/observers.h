#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

// The observers of one kind of event, called in the order they were added. Plain calls, not Qt
// signals: an observer may throw (a window effect's conversion error) and the exception reaches
// the caller of Notify as from a direct call, which Qt does not allow across a signal. An
// observer may add or remove observers while it is called: one removed is not called again,
// one added is called from the next event on. With none, Notify costs a test of emptiness.
template <class... Args>
class Observers {
  public:
    using Handler = std::function<void(Args...)>;

    // The id that removes the handler again; never 0, so 0 can stand for "none".
    int Add(Handler handler) {
        entries_.push_back({++lastId_, std::make_shared<Handler>(std::move(handler))});
        return lastId_;
    }
    // Removing an id that is not there (0, or one removed already) does nothing.
    void Remove(int id) {
        std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
    }
    bool Empty() const { return entries_.empty(); }
    int Count() const { return int(entries_.size()); }

    void Notify(Args... args) const {
        if (entries_.empty()) return;
        const std::vector<Entry> now = entries_;  // the handlers may change the list
        for (const Entry& e : now)
            if (Contains(e.id)) (*e.handler)(args...);
    }

  private:
    struct Entry {
        int id;
        std::shared_ptr<Handler> handler;  // shared: it lives on while it removes itself
    };
    bool Contains(int id) const {
        return std::any_of(entries_.begin(), entries_.end(),
                           [id](const Entry& e) { return e.id == id; });
    }

    std::vector<Entry> entries_;
    int lastId_ = 0;
};
