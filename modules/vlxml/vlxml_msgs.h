/*
 * The messages the XML and JSON module prints: one line per text, the one place the
 * text is kept. The module prints them by these names (translated through
 * its message domain where it has one); the documentation book gives each
 * one a page and an index entry, read from this file.
 */
#ifndef VLXML_MSGS_H
#define VLXML_MSGS_H

#define XMLMSG_ENCODING_NOT_SUPPORTED "XML: encoding `%s' not supported.\n"
#define XMLMSG_INVALID_INSERTION_MODE "XML: Invalid insertion mode.\n"
#define XMLMSG_THIS_NODE_TYPE "XML: This node type requires a non empty name.\n"
#define XMLMSG_INVALID_NAME "XML: invalid name.\n"
#define XMLMSG_THIS_NODE_TYPE_HAS "XML: This node type has no name.\n"
#define XMLMSG_INVALID_NODE_TYPE "XML: Invalid node type.\n"
#define XMLMSG_XMLDOC_NOT_INITIALISED "XML: xmldoc not initialised.\n"
#define XMLMSG_INVALID_NODE_NUMBER "XML: invalid node number.\n"
#define XMLMSG_INTERNAL_ERROR_ADDRESS "XML: internal error: address %p lies outside the runtime's arena.\n"
#define XMLMSG_OUT_OF_MEMORY "XML: Out of memory error.\n"
#define XMLMSG_WRONG_CONTROL_PARAMETER "XML: Wrong control parameter number.\n"
#define XMLMSG_TYPE_TEXT_NOT "XML: Type 'text' not found.\n"
#define XMLMSG_EMPTY_FILE_NAME "XML: Empty file name.\n"
#define XMLMSG_INVALID_PARAMETER_FOR "XML: Invalid parameter for 'jsonparse'.\n"
#define XMLMSG_JSON_PARSER_ERROR "XML: JSON parser error (%d,%d): %s.\n"
#define XMLMSG_XML_PARSER_ERROR "XML: XML parser error (%d,%d): nesting deeper than %d levels.\n"
#define XMLMSG_FAILED_TO_INITIALISE "XML: Failed to initialise Expat.\n"
#define XMLMSG_EXPAT_ERROR "XML: Expat error (%d,%d): %s.\n"
#define XMLMSG_NAME_OF_THIS "XML: name of this node cannot be changed.\n"
#define XMLMSG_FUNCTION_NOT_FOUND "XML: Function `%s' not found.\n"
#define XMLMSG_FUNCTION_FUNCTION_INTEGER "XML: Function `function %s(%s):integer' not found.\n"
#define XMLMSG_INVALID_PARAMETER_FOR_XMLPARSE "XML: Invalid parameter for 'xmlparse'.\n"
#define XMLMSG_THIS_ROUTINE_CAN "XML: This routine can only be called from the 'StartElt' function.\n"
#define XMLMSG_INVALID_ATTRIBUTE_INDEX "XML: Invalid attribute index.\n"
#define XMLMSG_PARSE_ERROR_AT "XML: Parse error at %d: %s.\n"
#define XMLMSG_PATH_TOO_LONG "XML: Path too long.\n"
#define XMLMSG_INVALID_INSTRUCTION "XML: Invalid instruction %d\n"
#define XMLMSG_LIST_CANNOT_BE "XML: list cannot be reset or has not been initialised.\n"
#define XMLMSG_DOCUMENT_NOT_WELL "XML: document not well-formed (%s): not saved.\n"

#endif
