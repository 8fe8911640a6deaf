#pragma once
// Pieces the rooms screens share: a menu holding one item, a pop-up's touch blocker with the
// invisible item under its panel that keeps touches on the panel from closing it, the
// single-line title boxes of the create-room pop-up, the room settings and the player search,
// the lists' tables, and the picture requests whose answers must not outlive their screen.
#include <memory>
#include <string>

#include "engine/net/HttpClient.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Node.h"
#include "engine/widgets/EditBox.h"
#include "engine/widgets/TableView.h"

namespace roomskit {

// A menu at the origin holding `item` (none when it is nullptr).
qe::Menu* menuOf(qe::MenuItem* item);

// Empties a table cell that is being reused. The children stay alive to the end of the frame,
// so that a button of the cell may reload its own table from its callback.
void clearCell(qe::Node* cell);

// A full-screen `blockerPicture` button at `blockerScale` (`onBlocker`), darkened beneath when
// `dim`, and above it an invisible button the size of `panelPicture` at `panelScale` at the
// centre (`onPanel`).
qe::Menu* popUpBlocker(const std::string& blockerPicture, float blockerScale, bool dim,
                       const std::string& panelPicture, float panelScale,
                       const qe::MenuCallback& onBlocker, const qe::MenuCallback& onPanel);

// A single-line box ("done" return key) of `size` with its tag, font, limit and delegate,
// anchored at its centre.
qe::EditBox* titleBox(const qe::Size& size, int tag, const std::string& font, float fontSize,
                      int maxLength, qe::EditBoxDelegate* delegate);

// A vertical table filled from the top, `width` wide, centred on the screen, from `top` down
// to `bottom` (at least one row of `rowHeight`), added to `parent` at `z` and loaded.
qe::TableView* listTable(qe::Node* parent, int z, qe::TableViewDataSource* source,
                         qe::TableViewDelegate* delegate, float width, float rowHeight, float top,
                         float bottom);

// Asks for the picture at `url` tagged `tag`; the answer goes to `owner`'s loadImage when the
// owner (reached through the weak pointer) still exists.
template <class Owner>
void fetchPicture(const std::string& url, const std::string& tag, std::weak_ptr<Owner*> owner) {
    qe::HttpRequest* request = qe::HttpRequest::create();
    request->setUrl(url);
    request->setRequestType(qe::HttpRequest::Type::GET);
    request->setTag(tag);
    request->setResponseCallback([owner](qe::HttpClient* c, qe::HttpResponse* response) {
        std::shared_ptr<Owner*> self = owner.lock();
        if (self && *self) (*self)->loadImage(c, response);
    });
    qe::HttpClient::getInstance()->send(request);
}

}  // namespace roomskit
