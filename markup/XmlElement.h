#pragma once
// Reading one element of a parsed CXmlDoc beyond its text: its children in
// order, its attributes and the markup inside it. Built on the document's
// public index only; every function is safe on any element index (one outside
// the document reads as an element with nothing in it).
#include <cstdint>
#include <string>
#include <string_view>

#include "markup/CXmlDoc.h"

namespace vantrel {

// The first child element of element (0: the document's top level), and
// the element after element among its siblings; 0 when there is none.
uint32_t FirstChildElement(const CXmlDoc& doc, uint32_t element);
uint32_t NextSiblingElement(const CXmlDoc& doc, uint32_t element);

// The part of a tag name after its namespace prefix ("encoded" of
// "content:encoded"), and the prefix itself ("content"; empty without one).
std::u16string_view LocalName(std::u16string_view tagName);
std::u16string_view NamePrefix(std::u16string_view tagName);

// True when the element was closed by its end tag or is an empty-element tag
// ("<x/>"): an element cut off by the end of a damaged document is not.
bool IsComplete(const CXmlDoc& doc, uint32_t element);

// The decoded value of the attribute called name (compared exactly, prefix
// included: "xml:base") of the element's start tag; found tells whether the
// tag has it. Entities are decoded as in element text.
std::u16string ElementAttribute(const CXmlDoc& doc, uint32_t element, std::u16string_view name,
                                bool* found = nullptr);

// The raw markup between the element's start tag and its end tag, as the
// document has it (nothing decoded); empty for an element without content or
// without end tag.
std::u16string_view InnerMarkup(const CXmlDoc& doc, uint32_t element);

}  // namespace vantrel
