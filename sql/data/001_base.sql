-- The data database. Every file here runs in name order on each start of an instance, so each one must be
-- safe to run again: CREATE TABLE IF NOT EXISTS, CREATE OR REPLACE PROCEDURE.
CREATE TABLE IF NOT EXISTS schema_info (
  name  VARCHAR(64)  NOT NULL PRIMARY KEY,
  value VARCHAR(255) NOT NULL
) ENGINE=InnoDB;
INSERT IGNORE INTO schema_info (name, value) VALUES ('database', 'data');
