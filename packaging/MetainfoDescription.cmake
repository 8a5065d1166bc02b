# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package description of a program, read from its AppStream
# metainfo file, so that the two say the same:
#   qm_metainfo_description(METAINFO SUMMARY_VAR DESCRIPTION_VAR)
# SUMMARY_VAR gets the text of <summary>, the package's synopsis.
# DESCRIPTION_VAR gets the <p> paragraphs of <description>, each wrapped at
# qm_description_width columns, separated by empty lines (which CPack writes
# as " ."). Inline <em> and <code> are dropped for their text; any other
# element of <description> (a list, say) stops the configure, since the
# package description would not show it.
# The configure runs again when METAINFO changes.

set(qm_description_width 76)

# The text of an XML fragment without tags or entities, its white space
# folded to single spaces.
function(qm_xml_text fragment out_var)
  string(REGEX REPLACE "</?(em|code)>" "" text "${fragment}")
  string(REGEX REPLACE "[ \t\r\n]+" " " text "${text}")
  string(STRIP "${text}" text)
  string(REPLACE "&lt;" "<" text "${text}")
  string(REPLACE "&gt;" ">" text "${text}")
  string(REPLACE "&quot;" "\"" text "${text}")
  string(REPLACE "&apos;" "'" text "${text}")
  string(REPLACE "&amp;" "&" text "${text}")
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

# TEXT (one line) broken into lines of at most WIDTH characters at spaces; a
# word longer than WIDTH stands on a line of its own. Semicolons and
# brackets, which CMake lists would take for syntax, are carried as
# placeholders.
function(qm_wrap text width out_var)
  string(REPLACE ";" "<qm-semicolon>" text "${text}")
  string(REPLACE "[" "<qm-open>" text "${text}")
  string(REPLACE "]" "<qm-close>" text "${text}")
  string(REPLACE " " ";" words "${text}")
  set(result "")
  set(line "")
  foreach(word IN LISTS words)
    set(placed "${word}")
    string(REPLACE "<qm-semicolon>" ";" placed "${placed}")
    string(REPLACE "<qm-open>" "[" placed "${placed}")
    string(REPLACE "<qm-close>" "]" placed "${placed}")
    if(line STREQUAL "")
      set(line "${placed}")
    else()
      string(LENGTH "${line} ${placed}" length)
      if(length GREATER width)
        string(APPEND result "${line}\n")
        set(line "${placed}")
      else()
        string(APPEND line " ${placed}")
      endif()
    endif()
  endforeach()
  string(APPEND result "${line}")
  set(${out_var} "${result}" PARENT_SCOPE)
endfunction()

function(qm_metainfo_description metainfo summary_var description_var)
  get_filename_component(path "${metainfo}" ABSOLUTE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${path}")
  file(READ "${path}" xml)
  # The untranslated summary: the first <summary> without attributes.
  if(NOT xml MATCHES "<summary>([^<]*)</summary>")
    message(FATAL_ERROR "${metainfo}: no <summary>")
  endif()
  qm_xml_text("${CMAKE_MATCH_1}" summary)
  # The component's own <description> comes first; a release's would follow.
  string(FIND "${xml}" "<description>" begin)
  string(FIND "${xml}" "</description>" end)
  if(begin EQUAL -1 OR end LESS begin)
    message(FATAL_ERROR "${metainfo}: no <description>")
  endif()
  math(EXPR begin "${begin} + 13")
  math(EXPR length "${end} - ${begin}")
  string(SUBSTRING "${xml}" ${begin} ${length} rest)
  set(paragraphs "")
  while(NOT rest MATCHES "^[ \t\r\n]*$")
    if(NOT rest MATCHES "^[ \t\r\n]*<p>(([^<]|<(/?)(em|code)>)*)</p>(.*)$")
      string(STRIP "${rest}" rest)
      string(SUBSTRING "${rest}" 0 40 at)
      message(FATAL_ERROR "${metainfo}: the package description takes only <p> paragraphs "
        "(with <em> and <code>) from <description>, not: ${at}...")
    endif()
    set(rest "${CMAKE_MATCH_5}")
    qm_xml_text("${CMAKE_MATCH_1}" text)
    qm_wrap("${text}" ${qm_description_width} wrapped)
    if(paragraphs STREQUAL "")
      set(paragraphs "${wrapped}")
    else()
      string(APPEND paragraphs "\n\n${wrapped}")
    endif()
  endwhile()
  if(paragraphs STREQUAL "")
    message(FATAL_ERROR "${metainfo}: <description> has no paragraph")
  endif()
  set(${summary_var} "${summary}" PARENT_SCOPE)
  set(${description_var} "${paragraphs}" PARENT_SCOPE)
endfunction()

# VALUE as it may stand between the quotes of a CMake string in a file made
# by configure_file: backslashes, quotes and dollar signs escaped.
function(qm_cmake_quoted value out_var)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  string(REPLACE "$" "\\$" value "${value}")
  set(${out_var} "${value}" PARENT_SCOPE)
endfunction()
