-- The data database. Every file here runs in name order on each start of an instance, so each one must be
-- safe to run again: CREATE TABLE IF NOT EXISTS, CREATE OR REPLACE PROCEDURE.
-- Player texts are bytes of the game's double-byte code page, kept as they come only when the database's
-- default character set is binary: the tables and procedures below take it as they are created, and the
-- server refuses to start on a database of another.
ALTER DATABASE CHARACTER SET binary;
CREATE TABLE IF NOT EXISTS schema_info (
  name  VARCHAR(64)  NOT NULL PRIMARY KEY,
  value VARCHAR(255) NOT NULL
) ENGINE=InnoDB;
INSERT IGNORE INTO schema_info (name, value) VALUES ('database', 'data');
