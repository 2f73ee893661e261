#pragma once
// FCPXMLDTDFixer: puts the children of clip-like elements into the order that the FCPXML
// document type definition requires (notes and retiming, adjustments, nested story elements,
// markers / ratings / keywords, filters, metadata). Writers add children where it suits them
// and run fix() right before they serialise.
//
// Only the order of children changes; names and attributes never do. An element that has to
// be re-ordered keeps only its element children (text, comments and processing instructions
// among them are dropped); an element already in order is left untouched node for node.
#include <pugixml.hpp>

#include <string>
#include <unordered_map>
#include <vector>

class FCPXMLDocument;

class FCPXMLDTDFixer {
public:
    FCPXMLDTDFixer() = delete;

    // Element name → the ordered child names allowed for it (seven entries), built once.
    static const std::unordered_map<std::string, std::vector<std::string>>& elementOrders();

    // Repairs the whole document in place; returns the number of elements whose children were
    // re-ordered (0 for a document without a root element).
    static int fix(FCPXMLDocument& document);
    static int fix(pugi::xml_document& document);

private:
    static void fixElementOrdering(pugi::xml_node element, int& fixCount);
};
